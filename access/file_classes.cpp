// The file-type registration in the store's classes tree and in the desktop's data folder.
#include "file_classes.h"

#include <cerrno>

#include "data_folder.h"
#include "file.h"
#include "filemode.h"
#include "process.h"
#include "registry.h"
#include "run_program.h"
#include "status.h"
#include "user_folders.h"

namespace crv {

namespace {
// The operation name under which WriteDesktopFile and RegisterFileClasses report their failures;
// RegisterClassKeys and its helpers do not use it.
constexpr const char* kOp = "RegisterFileClasses";

// Sets the unnamed default value of key name below the classes tree; the int result lets callers
// chain several writes with || and stop at the first 0.
int SetDefault(Context& ctx, const std::string& name, const std::string& text) {
  return StoreRegString(ctx, kRegClasses, name, nullptr, text);
}

// program as one argument of a desktop entry's Exec line: quoted, with the characters that
// quoting reserves escaped, then with the escapes of a desktop string value.
std::string ExecProgram(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// program as one word of a shell script.
std::string ShellWord(const std::string& program) {
  std::string word = "'";
  // Single quotes keep everything literal except a single quote, which closes the quoting, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : program) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

int WriteDesktopFile(Context& ctx, const std::string& folder, const std::string& name,
                     const std::string& text, unsigned mode) {
  // Creates the whole folder chain first; each failure is reported and ReportFailure's result
  // returned, and files written by earlier calls stay.
  if (!CreatePrivateFolders(folder)) return ReportFailure(ctx, kOp, 2040, {folder});
  std::string path = folder + "/" + name;
  File out;
  if (!CreateFileWrite(path, &out, mode)) return ReportFailure(ctx, kOp, 2000, {path, errno});
  // A short write counts as a failure, as does a failed close, so a partly written file is not
  // reported as written.
  if (WriteFile(out, text.data(), text.size()) != static_cast<long>(text.size()))
    return ReportFailure(ctx, kOp, 2001, {text.size(), errno});
  if (!out.Close()) return ReportFailure(ctx, kOp, 2001, {text.size(), errno});
  // A file left by an earlier registration keeps its mode unless told; launchers must be
  // executable for the file managers that run them.
  if (!SetFileMode(path, mode)) return ReportFailure(ctx, kOp, 2000, {path, errno});
  return 1;
}

// Runs a cache tool of the desktop on folder when it is installed.
void RefreshCache(const char* tool, const std::string& folder) {
  std::string program = FindProgram(tool);
  int status = 0;
  // The tool gets its own name as the first argument, then the folder; a missing tool is skipped
  // and its exit status is not looked at, so neither affects the registration's result.
  if (!program.empty()) RunProgram(program, {tool, folder}, &status);
}
}  // namespace

int RegisterClassKeys(Context& ctx, const std::string& program) {
  const std::string clsid = std::string("CLSID\\") + kExtensionClassId;
  // Each write runs only when the one before succeeded, and keys written before a failure stay.
  // The open command quotes %1 so a path with spaces stays one argument, and ",0" names the first
  // icon in program.
  if (!SetDefault(ctx, ".crv98", "Corvid") || !SetDefault(ctx, "Corvid", "Corvid 98 File") ||
      !SetDefault(ctx, "Corvid\\shell\\open\\command", program + " -d \"%1\"") ||
      !SetDefault(ctx, "Corvid\\DefaultIcon", program + ",0") ||
      !SetDefault(ctx, clsid, "Corvid 98"))
    return 0;
  RegKey server;
  if (!CreateRegKey(ctx, &server, kRegClasses, clsid + "\\InProcServer32")) return 0;
  const std::string dll = "CRV98S.DLL", model = "Apartment";
  // The sizes count the terminating NUL that c_str supplies, as a REG_SZ value is stored with it.
  if (!SetRegValue(ctx, server, nullptr, dll.c_str(), REG_SZ,
                   static_cast<uint32_t>(dll.size() + 1)) ||
      !SetRegValue(ctx, server, "ThreadingModel", model.c_str(), REG_SZ,
                   static_cast<uint32_t>(model.size() + 1)))
    return 0;
  for (const char* owner : {"*", "Directory", "Drive", "Folder"})
    if (!SetDefault(ctx, std::string(owner) + "\\shellex\\ContextMenuHandlers\\Corvid 98",
                    kExtensionClassId))
      return 0;
  SetLastErrorCode(0);
  return 1;
}

int RegisterDesktopFiles(Context& ctx, const std::string& program) {
  const std::string data = UserDataFolder();
  // Only program is escaped: the trailing %F stays a field code, which the launcher replaces with
  // the selected files.
  const std::string exec = ExecProgram(program) + " -d %F";
  const std::string action = "Decrypt with Corvid 98";
  const std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      std::string(kContainerMimeType) +
      "\">\n"
      "    <comment>Corvid 98 File</comment>\n"
      "    <glob pattern=\"*.crv98\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const std::string entry =
      "[Desktop Entry]\nType=Application\nName=Corvid 98\n"
      "Comment=Encrypt, decrypt and wipe files\nExec=" +
      exec + "\nIcon=corvid98\nMimeType=" + kContainerMimeType +
      ";\nTerminal=false\nCategories=Utility;Security;\n";
  const std::string dolphin =
      "[Desktop Entry]\nType=Service\nMimeType=" + std::string(kContainerMimeType) +
      ";\nActions=decrypt;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
      "[Desktop Action decrypt]\nName=" +
      action + "\nExec=" + exec + "\n";
  const std::string nemo = "[Nemo Action]\nName=" + action + "\nExec=" + exec +
                           "\nSelection=notnone\nExtensions=crv98;\n";
  const std::string actions =
      "[Desktop Entry]\nType=Action\nName=" + action +
      "\nProfiles=decrypt;\n\n[X-Action-Profile decrypt]\nMimeTypes=" + kContainerMimeType +
      ";\nExec=" + exec + "\n";
  // "$@" hands each selected file on as its own argument, and exec replaces the shell with the
  // program.
  const std::string script = "#!/bin/sh\nexec " + ShellWord(program) + " -d \"$@\"\n";
  // Written in this order, stopping at the first failure; the service menu and the script get 0755
  // because they are run as programs, the others 0644.
  if (!WriteDesktopFile(ctx, data + "/mime/packages", "corvid98.xml", mime, 0644) ||
      !WriteDesktopFile(ctx, data + "/applications", "corvid98.desktop", entry, 0644) ||
      !WriteDesktopFile(ctx, data + "/kio/servicemenus", "corvid98.desktop", dolphin, 0755) ||
      !WriteDesktopFile(ctx, data + "/nemo/actions", "corvid98.nemo_action", nemo, 0644) ||
      !WriteDesktopFile(ctx, data + "/file-manager/actions", "corvid98.desktop", actions, 0644) ||
      !WriteDesktopFile(ctx, data + "/nautilus/scripts", action, script, 0755))
    return 0;
  RefreshCache("update-mime-database", data + "/mime");
  RefreshCache("update-desktop-database", data + "/applications");
  SetLastErrorCode(0);
  return 1;
}

int RegisterFileClasses(Context& ctx) {
  std::string program;
  if (!GetExecutablePath(&program)) return ReportFailure(ctx, kOp, 2014, {"/proc/self/exe", errno});
  // The desktop files are written only after the class keys succeeded.
  return RegisterClassKeys(ctx, program) && RegisterDesktopFiles(ctx, program);
}

}  // namespace crv
