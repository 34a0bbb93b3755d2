// The string table. Message texts begin "%s : ", filled with the failing operation's name.
#include "string_table.h"

#include <algorithm>
#include <iterator>

namespace crv {

namespace {
// Pairs a message number with its text. kStrings below keeps these entries in ascending id order,
// because LoadString's binary search depends on that order.
struct StringEntry {
  unsigned id;
  const char* text;
};

// Sorted by number.
constexpr StringEntry kStrings[] = {
    {1704, "Do you want to abort the read operation ?"},
    {1705, "Do you want to abort the add operation ?"},
    {1706, "%lu file(s) "},
    {1707, "%s bytes "},
    {1709, "%s (%lu files) "},
    {1710, "Reading, %lu file(s) read "},
    {1711, "None of the files listed in '%s' does exist"},
    {1712, "Aborted, %lu file(s) "},
    {1713, "Completed, %lu file(s) "},
    {1720, "Please enter an output filename !"},
    {1748, "Do you want to abort the current thread ?"},
    {1782, "Decryption Filelist (*.DEC)|*.dec|All Files (*.*)|*.*|"},
    {1784, "Save the names of the encrypted files in ..."},
    {1814, "Keys do not match"},
    {1825, "*** Program started at %s ***"},
    {1826, "*** Program stopped at %s ***"},
    {1831, "DES ECB ( 8 Byte Key)"},
    {1832, "DES CBC ( 8 Byte Key)"},
    {1833, "CBC IV  ( 8 Byte Key)"},
    {1834, "DES3 ECB EDE (16 Byte Key)"},
    {1835, "DES3 CBC EDE (16 Byte Key)"},
    {1836, "DES3 ECB EEE (24 Byte Key)"},
    {1837, "DES3 CBC EEE (24 Byte Key)"},
    {1838, "BLOWFISH ECB (56 Byte Key)"},
    {1839, "BLOWFISH CBC (56 Byte Key)"},
    {1855, "%s : About changing the login key"},
    {1888, "Log Files (*.LOG)|*.log|All Files (*.*)|*.*|"},
    {1889, "Please give me a filename for logging informations"},
    {1892, "Do you want to update your registry key '%s' with '%s'"},
    {1898, "%s, Version: %s.%04ld"},
    {1931, "Login key change successfully"},
    {1932, "Registry information exported"},
    {1934, "Please enter an input filename !"},
    {2000, "%s : CreateFile(write) failed for %s with errno %ld"},
    {2001, "%s : WriteFile() failed for %lu bytes with errno %ld"},
    {2002, "%s : DeleteFile() failed for %s with errno %ld"},
    {2003, "%s : Thread %d failed with errno %ld"},
    {2007, "%s : ReadFile() failed for %lu bytes with errno %ld"},
    {2008, "%s : GlobalAlloc() failed for %lu bytes with errno %ld"},
    {2009, "%s : GetTempPath() failed with errno %ld"},
    {2010, "%s : GetFileSize() failed  with errno %ld"},
    {2011, "%s : GetTempFileName() failed for directory %s with errno %ld"},
    {2012, "%s : SetFilePointer() failed for position %lu with errno %ld"},
    {2013, "%s : CopyFile() failed for %s to %s with errno %ld"},
    {2014, "%s : CreateFile(read) failed for %s with errno %ld"},
    {2015, "%s : GetFileTime() failed with errno %ld"},
    {2016, "%s : GetFileAttributes() failed for %s with errno %ld"},
    {2017, "%s : fopen() failed for %s"},
    {2018, "%s : fwrite() failed for %u bytes"},
    {2019, "%s : fclose() failed"},
    {2020, "%s : fread() failed for %u bytes"},
    {2021, "%s : SetFileTime() failed with errno %ld"},
    {2023, "%s : SetFileAttributes() failed for %s with errno %ld"},
    {2026, "%s : FindFirstFile() failed for %s with errno %ld"},
    {2034, "%s : RegCreateKeyEx() failed for key %s with errno %ld"},
    {2035, "%s : RegSetValueEx() failed for value %s with errno %ld"},
    {2036, "%s : RegOpenKeyEx() failed for key %s with errno %ld"},
    {2037,
     "%s : RegQueryKeyEx() failed for key %s with errno %ld ! Loading default application value !"},
    {2040, "%s : CreateDirectory() failed for non-existent folder '%s'"},
    {2550, "%s : calc_headersum() failed for headersum %u"},
    {2551, "%s : Unknown encryption type for file %s, trying to skip"},
    {2552, "%s : Unknown compression type for file %s, trying to skip"},
    {2554, "%s : gzopen() failed for %s"},
    {2555, "%s : gzread() failed for %u bytes"},
    {2556, "%s : gzclose() failed"},
    {2557, "%s : gzwrite() failed for %u bytes"},
    {2558, "%s : Size of random data file %s hast to be greater than 7 bytes!"},
    {2559, "%s : CRC error (%x != %x) -> corruption of %s or wrong key !"},
    {2562, "You need to give a valid number (1-100000000) of 8 byte keys !"},
    {2563, "Maximal number of 8 byte keys: 100000000"},
    {2567, "Wrong Login Key"},
    {2568, "%s : Key length must be in the range of (%d - %d) characters !"},
    {2569, "%s : Keys have to be the same !"},
    {2572, "%s : Key must contain at least %d non-alphabetic characters!"},
    {2600, "%s : Damaged member header (header length %lu, name length %lu)"},
    {2601, "%s : Damaged encrypted stream in %s"},
    {2602, "%s : The stored name %s leads outside the output folder, skipped"},
    {2603, "%s : %s is 4 GB or larger and cannot be stored in a container"},
    {2604, "%s : FlushFileBuffers() failed for %s with errno %ld"},
    {2640, "%s : %s is not a registration file that can be imported (line %lu)"},
    {2700, "Not available in this version"},
    {2701, "There is no internet interface in this version: updates cannot be fetched from here"},
};

// The table is checked while compiling: an entry added out of order stops the build instead of
// making LoadString miss messages at run time.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) {
                               // A strict less-than lets equal neighbours pass the check. If a
                               // number appears twice, lower_bound lands on its first entry, and
                               // the second text is never returned.
                               return a.id < b.id;
                             }),
              "the string table must stay sorted by number");
}  // namespace

// Finds a message by binary search over the sorted table. For 1706 it returns "%lu file(s) ". For
// 1708, which the table lacks, lower_bound stops at 1709; the id check then fails and the result
// is nullptr. A number above the last entry ends at the table's end, which also gives nullptr.
const char* LoadString(unsigned id) {
  // The comparator takes an entry and a bare number, so the search needs no temporary StringEntry
  // built for the key.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringEntry& e, unsigned key) { return e.id < key; });
  // The end test has to come first, because dereferencing the end iterator is undefined. The id
  // test turns "first entry not below id" into "exactly id".
  return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

}  // namespace crv
