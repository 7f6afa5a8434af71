#include "cook_results.h"

#include "files.h"
#include "listing.h"
#include "memory.h"
#include "report_error.h"
#include "tab_record.h"
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

char* tabScratchPath = nullptr;

static const char scratchPrefix[] = "~svtmp";
// The folder must leave room for the prefix, two letters and the terminator.
static const std::size_t longestTempFolder = pathLimit - (sizeof scratchPrefix - 1) - 3;

static const char outOfMemoryText[] = "Not enough memory to perform the operation!";

static char scratchLetter() {
    return static_cast<char>('a' + std::rand() % 26);
}

// Writes the listing to a scratch file in text mode and reads it back, so the
// result box gets exactly what a text file of it holds: lines ending in CR LF.
// Returns false when the cook must stop.
static bool showListing(int16_t count, const CgiVar* list, const UncookedBody& uncooked,
                        bool lookInside, const MainWindowOps& mainWindow) {
    // Room for a path of pathLimit characters, whatever script the folder's
    // name is in.
    char* path = static_cast<char*>(engineAlloc(pathLimitBytes));
    if (!path) {
        reportError(outOfMemoryCaption, outOfMemoryText);
        return false;
    }
    std::size_t folderBytes = 0;
    const std::size_t folder = tempFolder(path, pathLimitBytes, &folderBytes);
    if (folder == 0 || folder > longestTempFolder) {
        reportError(cannotProceedCaption, cannotOpenText);
        engineFree(path);
        return false;
    }
    const char first = scratchLetter();
    const char second = scratchLetter();
    std::snprintf(path + folderBytes, pathLimitBytes - folderBytes, "%s%c%c", scratchPrefix, first,
                  second);

    std::FILE* listing = openTextFile(path);
    if (!listing) {
        reportError(cannotProceedCaption, cannotOpenText);
        engineFree(path);
        return false;
    }
    writeListing(listing, count, list, formatSettings, lookInside);
    if (uncooked.type || uncooked.cutShort) {
        BlockWriter out(listing);
        writeUncookedBody(out, uncooked);
    }
    if (!closeWrittenFile(listing)) {
        removeFile(path);
        reportError(cannotProceedCaption, cannotWriteText);
        engineFree(path);
        return false;
    }

    // A file that opens but cannot be read back counts as one that does not open.
    std::FILE* back = openFile(path, "rb");
    char* text = nullptr;
    long long size = 0;
    const ReadStatus read = back ? readWholeFile(back, &text, &size) : ReadStatus::failed;
    if (back)
        std::fclose(back);
    if (read == ReadStatus::failed) {
        reportError("Can't proceed!",
                    "Now this is really wierd: I can't open the temporary file that I just have "
                    "written to! Now what are chances of this happenin'?");
        engineFree(path);
        return false;
    }
    if (read == ReadStatus::noMemory) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "Not enough memory for data, tried to allocate %.2gKB.",
                      static_cast<float>(size) / 1024.0);
        mainWindow.showError(mainWindow.window, "Failed to allocate enough memory!", message);
        engineFree(path);
        return false;
    }
    mainWindow.setResultText(mainWindow.window, text);
    engineFree(text);
    removeFile(path);
    engineFree(path);
    return true;
}

static void writeTabScratchFile(int16_t count, const CgiVar* list) {
    char name[sizeof scratchPrefix + 2];
    const char third = scratchLetter();
    const char fourth = scratchLetter();
    std::snprintf(name, sizeof name, "%s%c%c", scratchPrefix, third, fourth);
    char* path = nullptr;
    switch (scratchFilePath(name, &path)) {
    case ScratchPath::made:
        break;
    case ScratchPath::noFolder:
        reportError(cannotProceedCaption, cannotOpenText);
        return;
    case ScratchPath::noMemory:
        reportError(outOfMemoryCaption, outOfMemoryText);
        return;
    }

    std::FILE* record = openTextFile(path);
    if (!record) {
        reportError(cannotProceedCaption, cannotOpenText);
        engineFree(path);
        return;
    }
    writeTabRecord(record, count, list);
    if (!closeWrittenFile(record)) {
        removeFile(path);
        // A cook in the same second has just overwritten the earlier record.
        if (tabScratchPath && std::strcmp(tabScratchPath, path) == 0) {
            engineFree(tabScratchPath);
            tabScratchPath = nullptr;
        }
        reportError(cannotProceedCaption, cannotWriteText);
        engineFree(path);
        return;
    }
    if (tabScratchPath) {
        if (std::strcmp(tabScratchPath, path) != 0)
            removeFile(tabScratchPath);
        engineFree(tabScratchPath);
    }
    tabScratchPath = path;
}

void cookResults(int16_t count, const CgiVar* list, const MainWindowOps& mainWindow,
                 const UncookedBody& uncooked, bool lookInside) {
    // Two cooks in the same second choose the same names, as intended.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (showListing(count, list, uncooked, lookInside, mainWindow))
        writeTabScratchFile(count, list);
}

void removeTabScratchFile() {
    if (!tabScratchPath)
        return;
    removeFile(tabScratchPath);
    engineFree(tabScratchPath);
    tabScratchPath = nullptr;
}
