/*
 * Registers a recording program as the command that opens Internet shortcuts, so that tests can
 * read what it was started with. SetUp saves the old registry command and writes its own; TearDown
 * puts the old one back and deletes the record, so recordedStarts must be called before it.
 */
#include "recorder_browser.h"

#include <sstream>

// Where url_recorder.exe writes the paths it is started with.
fs::path recordFile() {
    // Fixed at the first call; the process id keeps simultaneous runs apart.
    static const fs::path record =
        fs::temp_directory_path() /
        ("sorvane-url-record-" + std::to_string(GetCurrentProcessId()) + ".txt");
    return record;
}

static fs::path besideThisProgram(const char* name) {
    char own[MAX_PATH];
    GetModuleFileNameA(nullptr, own, sizeof own);
    return fs::path(own).parent_path() / name;
}

static const char commandKey[] = "InternetShortcut\\shell\\open\\command";

void RecorderAsBrowser::SetUp() {
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, commandKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        key = nullptr;
        return;
    }
    char old[1024];
    DWORD size = sizeof old;
    DWORD type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        hadCommand = true;
        oldType = type;
        // size counts a stored terminating null too, so TearDown writes back the same bytes.
        oldCommand.assign(old, size);
    }
    // Built by appending: GCC 12 warns falsely about "text" + std::string here.
    std::string command = "\"";
    command += besideThisProgram("url_recorder.exe").string();
    command += "\" \"";
    command += recordFile().string();
    // The shell puts what it opens in place of %1; the quotes keep a path with spaces one
    // argument.
    command += "\" \"%1\"";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
}

void RecorderAsBrowser::TearDown() {
    // Without a key, SetUp changed nothing.
    if (!key)
        return;
    if (hadCommand)
        RegSetValueExA(key, nullptr, 0, oldType, reinterpret_cast<const BYTE*>(oldCommand.data()),
                       static_cast<DWORD>(oldCommand.size()));
    else
        RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
    std::error_code ignored;
    // With an error_code, remove doesn't throw on failure.
    fs::remove(recordFile(), ignored);
}

std::vector<std::string> recordedStarts() {
    std::vector<std::string> lines;
    std::istringstream in(readFile(recordFile()));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
