// The help texts of crv98-cli and the reporting of usage errors.
#include <string>

#include "commands.h"
#include "terminal.h"

namespace crv {

namespace {
// CommandHelp appends this after one blank line to the help of encrypt, decrypt and test only;
// list, settings, wipe and keyfile are shown without it. The --key-fd of keyfile create is a
// different option, described in kKeyfile, and only its first 8 characters count.
constexpr char kKeyOptions[] =
    "Key options (a key is never given on the command line itself):\n"
    "  --key-fd N      read the key as text from file descriptor N (one line end at the end\n"
    "                  is dropped)\n"
    "  --key-hex-fd N  read the key as hex digits from file descriptor N\n"
    "  --iv-hex-fd N   read the CBC initialisation vector (16 hex digits) from descriptor N\n"
    "  --keyfile FILE --key-number N\n"
    "                  take key number N (counted from 1) of the key file FILE (see\n"
    "                  'crv98-cli keyfile --help')\n"
    "  (none)          the key is asked at the terminal without echo\n";

// ProgramHelp returns this text. CommandHelp also returns it for any command name it does not
// know, including an empty one.
constexpr char kProgram[] =
    "Usage: crv98-cli COMMAND [OPTION]... ARGUMENT...\n"
    "Corvid 98 from the command line: encrypt files into containers, decrypt them, list them,\n"
    "and wipe files beyond ordinary recovery.\n"
    "\n"
    "Commands:\n"
    "  encrypt   encrypt files and folders into one container or one container per file\n"
    "  decrypt   extract the members of containers\n"
    "  list      show the members of containers\n"
    "  test      check every member of containers against its CRC without extracting it\n"
    "  wipe      overwrite, truncate and delete files\n"
    "  keyfile   create a key file, print one of its keys or its fingerprint\n"
    "  settings  show the values the commands use and where each comes from\n"
    "\n"
    "'crv98-cli COMMAND --help' describes each command and its options.\n"
    "\n"
    "Settings: where the settings store of Corvid 98 exists\n"
    "($XDG_CONFIG_HOME/corvid98/registry.db, else ~/.config/corvid98/registry.db), its values\n"
    "are the defaults of the options (cipher, mode, compression, output mode, extension and\n"
    "container name, the wipe values, folder mode, overwrite and time choices, temporary\n"
    "folders, logging and thread levels); an option given overrides them. Without a store the\n"
    "built-in defaults that the help texts name hold. Keys are never taken from the store. The\n"
    "store is only read, never created or changed. With a store, every run of encrypt, decrypt\n"
    "and wipe is appended to the log file it names (\"LogFile\") at the operation's logging\n"
    "level: 0 only failures, 1 the run's summary, 2 also a line per file. 'crv98-cli settings'\n"
    "shows every value with its source.\n"
    "\n"
    "Dates, times, digit grouping and the order of sorted file lists follow the locale\n"
    "(LC_ALL, LC_TIME, LC_NUMERIC, LC_COLLATE); file names are bytes.\n"
    "\n"
    "Exit status: 0 completed, 1 failed (also: an error was shown, or a question that nobody\n"
    "could answer cancelled the run), 2 usage error, 130 aborted (Ctrl-C, or cancel typed at a\n"
    "question, stops the run at its next check and leaves no half-written output).\n"
    "Messages go to stderr; a progress bar is shown there when stderr is a terminal. Questions\n"
    "are asked at the terminal; without a terminal a question is answered the way that loses\n"
    "nothing: an existing member or file is kept, a run that would replace an existing output\n"
    "is cancelled, a file is not wiped.\n";

// The key lengths named at its end (8, 16, 24 and 56 bytes) are the same four that keyfile get
// accepts through kLengths. So a key taken with --keyfile for a cipher has exactly that cipher's
// length, and the cutting or padding described for text keys does not come into play.
constexpr char kEncrypt[] =
    "Usage: crv98-cli encrypt [-o CONTAINER | -e EXT] [--sfx]\n"
    "                         [-c none|des|3des-ede|3des-eee|blowfish] [-m ecb|cbc]\n"
    "                         [--no-compress] [--replace ask|never|always|newer|older]\n"
    "                         [--if-exists ask|add|overwrite] [--wipe PASSES [--no-zeros]]\n"
    "                         [--temp-folder FOLDER] [--filter-file FILE | --filters stored]\n"
    "                         [-r] KEY-OPTIONS FILE|FOLDER...\n"
    "Encrypts the files (and the files in the folders) given. The defaults named below are the\n"
    "built-in ones; a settings store replaces them (see 'crv98-cli --help').\n"
    "\n"
    "  -o CONTAINER     write one container holding every file (default: archive.crv98 in\n"
    "                   the current folder)\n"
    "  -e EXT           write one container per file, named FILE.EXT\n"
    "  --sfx            make self-extracting programs; \".exe\" is appended to each name\n"
    "                   unless it already ends in \".exe\"\n"
    "  -c CIPHER        none, des, 3des-ede (16-byte key), 3des-eee (24-byte key) or\n"
    "                   blowfish (56-byte key; the default)\n"
    "  -m MODE          ecb or cbc (the default)\n"
    "  --no-compress    store the files without compressing them (default: ZIP)\n"
    "  --compress       compress them with ZIP\n"
    "  --replace WHEN   a file of the same name already in the container: ask (default),\n"
    "                   never, always, newer (when the file is newer), older (older or equal)\n"
    "  --if-exists WHAT the output file exists: ask (default), add to it, overwrite it\n"
    "  --wipe PASSES    wipe each file with PASSES passes after it was encrypted\n"
    "  --no-zeros       the last wipe pass does not write zero bytes\n"
    "  --zeros          the last wipe pass writes zero bytes (the default)\n"
    "  --temp-folder FOLDER\n"
    "                   the folder of the temporary files (default: $TMPDIR, else /tmp)\n"
    "  --filter-file FILE\n"
    "                   take only the files that the filter file (.flt) admits: its name,\n"
    "                   date, size and attribute filters\n"
    "  --filters stored take only the files that the stored filter set admits\n"
    "  -r               take the files of subfolders too\n"
    "\n"
    "A text key longer than the cipher's key is cut, a shorter one is padded with zero bytes;\n"
    "a hex key is padded with \"0\" digits. A key typed at the terminal is typed twice.\n"
    "With --keyfile the key is key number N among the keys of the cipher's length: 8 bytes\n"
    "for des, 16 for 3des-ede, 24 for 3des-eee, 56 for blowfish.\n";

// The 56-byte text key and the 112 hex digits are one length, since two hex digits make one byte.
// Each cipher takes its prefix of those 56 bytes: for example, DES takes the first 8 and triple
// DES EEE the first 24.
constexpr char kDecrypt[] =
    "Usage: crv98-cli decrypt [-C FOLDER] [--folders minimal|maximal|none|complete]\n"
    "                         [--overwrite ask|never|always|newer|older] [--times original|now]\n"
    "                         [--member NAME]... [--temp-folder FOLDER] KEY-OPTIONS\n"
    "                         CONTAINER...\n"
    "Extracts the members of the containers (plain, self-extracting and CRV32) below a folder.\n"
    "The defaults named below are the built-in ones; a settings store replaces them.\n"
    "\n"
    "  -C FOLDER        the output folder, made when missing (default: the current folder)\n"
    "  --folders MODE   how much of each stored path is created below it: minimal (the path\n"
    "                   from the deepest folder that all members of all the containers\n"
    "                   given share; the default),\n"
    "                   maximal (the whole path below the root), none (the file name only),\n"
    "                   complete (the whole stored path)\n"
    "  --overwrite WHEN an extracted file exists: ask (default), never, always, newer (when\n"
    "                   the existing file is newer), older (when it is older)\n"
    "  --times WHICH    original (the stored times; the default) or now\n"
    "  --member NAME    extract only this member (its name as 'list' shows it, or its file\n"
    "                   name); may be given more than once\n"
    "  --temp-folder FOLDER\n"
    "                   the folder of the temporary files (default: $TMPDIR, else /tmp)\n"
    "\n"
    "One key serves every member whatever its cipher: a text key is padded with zero bytes to\n"
    "56 bytes, a hex key with \"0\" digits to 112, and each cipher takes the first bytes of it\n"
    "that it needs. Each member carries its own initialisation vector, so --iv-hex-fd is read\n"
    "and ignored. A member whose CRC does not match (a wrong key or damage) is not written.\n"
    "With --keyfile the key is key number N among the keys of the length that the members'\n"
    "cipher uses (8 bytes for DES, 16 for triple DES EDE, 24 for EEE, 56 for Blowfish), as\n"
    "encrypt chose it; the chosen members must then share one key length (choose them with\n"
    "--member otherwise).\n";

constexpr char kList[] =
    "Usage: crv98-cli list [--json] CONTAINER...\n"
    "Shows the members of each container with the columns Name, Modified, OrgSize, ArcSize,\n"
    "CRC, Encryption and Compression. No key is needed. Dates and the grouping of sizes follow\n"
    "the locale; the date and time are the stored ones, without time-zone conversion.\n"
    "\n"
    "  --json           print one JSON array: per container {\"container\", \"members\"}, per\n"
    "                   member \"name\", \"original_size\", \"stored_size\", \"modified\",\n"
    "                   \"created\", \"accessed\" (ISO 8601, UTC), \"crc\" (8 hex digits),\n"
    "                   \"encryption\" (as the list shows it), \"cipher\" (as -c names it, or\n"
    "                   null), \"mode\", \"compression\". Names are bytes: valid UTF-8 is kept,\n"
    "                   any other byte is written as \\u00XX of its value, and such a name\n"
    "                   also gets \"name_hex\", its exact bytes in hex digits.\n";

// Gets the key options appended by CommandHelp, because the text refers to the key options of
// decrypt rather than repeating them.
constexpr char kTest[] =
    "Usage: crv98-cli test [--temp-folder FOLDER] KEY-OPTIONS CONTAINER...\n"
    "Decrypts and decompresses every member of the containers without writing what comes\n"
    "out, and checks it against the CRC its header holds and the structure of the container.\n"
    "Prints one line per member, OK or FAILED with the reason, and a summary. The exit status\n"
    "is 0 only when every member is intact; 1 when one is not (a wrong key, damage, a\n"
    "container cut short) or a container cannot be read. Members of CRV32 containers carry\n"
    "no CRC: they are only decrypted. The key options are those of decrypt.\n";

// Returned without key options, because this text says a settings query needs no key options.
constexpr char kSettings[] =
    "Usage: crv98-cli settings [encrypt|decrypt|test|wipe [OPTION]...]\n"
    "Prints the values the commands use, one \"command.name = value (source)\" a line; the\n"
    "source is option (given on this command line), store (the settings store) or built-in.\n"
    "With a command and its options, the values that command would use with them; the files,\n"
    "containers and key options of a run are not needed. The first line names the store.\n";

// Returned without key options. It shares --filter-file and --filters stored with encrypt; both
// come from the FilterChoice that MakeFilterSet turns into a set.
constexpr char kWipe[] =
    "Usage: crv98-cli wipe [--passes N] [--no-zeros] [--keep-folders]\n"
    "                      [--skip readonly,hidden,system] [-y] [--filter-file FILE]\n"
    "                      [--filters stored] [-r] FILE|FOLDER...\n"
    "Overwrites each file, truncates it, clears its times and deletes it.\n"
    "\n"
    "  --passes N       passes over each file, the zero pass included (default 3)\n"
    "  --no-zeros       the last pass writes encrypted data instead of zero bytes\n"
    "  --keep-folders   folders left empty are kept (default: removed)\n"
    "  --skip LIST      leave files with these attributes alone (comma-separated, or none)\n"
    "  --zeros          the last pass writes zero bytes (the default)\n"
    "  --remove-folders folders left empty are removed (the default)\n"
    "  -y, --yes        wipe without asking before each file (without a terminal nothing is\n"
    "                   wiped unless this is given)\n"
    "  --ask            ask before each file (the default)\n"
    "  --filter-file FILE\n"
    "                   wipe only the files that the filter file (.flt) admits\n"
    "  --filters stored wipe only the files that the stored filter set admits\n"
    "  -r               take the files of subfolders too\n"
    "The defaults named are the built-in ones; a settings store replaces them.\n";

// Its default of 50000 keys and its limit of 100000000 match kDefaultKeyCount and kMaxKeyCount in
// keyfile_cmd.cpp. By the offset rule, a 1000-byte file with L = 56 holds 1000 / 56 = 17 whole
// keys. Key 17 is then bytes 896 to 951, and the 48 bytes that remain serve no key of that length.
constexpr char kKeyfile[] =
    "Usage: crv98-cli keyfile create KEYFILE [--data FILE] [--key-fd N] [--iv-fd N]\n"
    "                                [--count N]\n"
    "       crv98-cli keyfile get KEYFILE N --length 8|16|24|56\n"
    "       crv98-cli keyfile fingerprint KEYFILE\n"
    "A key file is a pool of key material: for a key length L it holds (size / L) keys, and\n"
    "key number N is the L bytes at offset (N - 1) x L. Any file can serve as a key file.\n"
    "\n"
    "create writes N 8-byte keys (default 50000, at most 100000000) to KEYFILE, replacing it\n"
    "when it exists: the first 32768 bytes of the data file are encrypted with DES in CBC\n"
    "mode over and over, each key chained to all before it.\n"
    "  --data FILE      the data file, at least 8 bytes (default: this program's own file)\n"
    "  --key-fd N       read the key text from file descriptor N; only its first 8\n"
    "                   characters count\n"
    "  --iv-fd N        read the init vector text (first 8 characters) from descriptor N\n"
    "  --count N        the number of keys\n"
    "  Without --key-fd or --iv-fd the text is asked at the terminal without echo. An empty\n"
    "  text stands for the current time in seconds since 1970, which anyone can guess: give\n"
    "  a key text of your own. The keys are written to a temporary file beside KEYFILE that\n"
    "  is renamed to KEYFILE at the end; after a failure or Ctrl-C (exit status 130) it is\n"
    "  deleted and KEYFILE is left as it was. The progress is shown on stderr when that is a\n"
    "  terminal. The key file is readable by its owner only.\n"
    "\n"
    "get prints key number N of length 8, 16, 24 or 56 bytes as upper-case hex digits on\n"
    "stdout. This is secret material: whoever sees it can decrypt what it encrypted.\n"
    "\n"
    "fingerprint prints the RIPEMD-160 digest of the whole file as 40 upper-case hex digits,\n"
    "so that two holders can check that their key files are the same.\n";

// Holds the joined help text that CommandHelp returns for encrypt, decrypt and test. Each such
// call overwrites it, so a pointer from one joined call stops being valid once another joined call
// is made.
std::string g_text;
}  // namespace

// The text is a constant of static storage, so the pointer stays valid for the life of the
// program.
const char* ProgramHelp() {
  return kProgram;
}

// Compares the name exactly, so a different case or a prefix falls through to the program help.
// Three commands get their text joined with kKeyOptions into g_text; the other four get their
// constant directly.
const char* CommandHelp(const std::string& command) {
  // The join is the command text, one "\n", then kKeyOptions. The command text already ends in a
  // line end, so the two parts are separated by one empty line.
  if (command == "encrypt") return (g_text = std::string(kEncrypt) + "\n" + kKeyOptions).c_str();
  if (command == "decrypt") return (g_text = std::string(kDecrypt) + "\n" + kKeyOptions).c_str();
  if (command == "list") return kList;
  if (command == "test") return (g_text = std::string(kTest) + "\n" + kKeyOptions).c_str();
  if (command == "settings") return kSettings;
  if (command == "wipe") return kWipe;
  if (command == "keyfile") return kKeyfile;
  return kProgram;
}

// The command may be several words. For example, command "keyfile get" with text "--length
// 8|16|24|56 is needed" prints "crv98-cli keyfile get: --length 8|16|24|56 is needed" and then
// "Try 'crv98-cli keyfile get --help' for more information.", and the call returns kExitUsage.
int UsageError(const std::string& command, const std::string& text) {
  WriteStderr("crv98-cli " + command + ": " + text + "\nTry 'crv98-cli " + command +
              " --help' for more information.\n");
  return kExitUsage;
}

// Unlike UsageError, it names no command and adds no help hint; it returns kExitFailed.
int Failure(const std::string& text) {
  WriteStderr("crv98-cli: " + text + "\n");
  return kExitFailed;
}

}  // namespace crv
