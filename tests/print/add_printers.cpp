// Gives a Wine prefix PostScript printers that print to plain files, with no
// CUPS involved: Wine's own PostScript driver and its generic PPD, each with a
// port that is a Unix file path. The first becomes the default printer.
// Each prints at the resolution given, in dots per inch.
//   add_printers DPI NAME=UNIX-PATH...
#include <windows.h>

#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t driverName[] = L"Sorvane PostScript";

// Wine's generic PPD, which its printer driver carries, into the driver folder.
bool writePpd(std::wstring& path) {
    HMODULE spooler = LoadLibraryA("winspool.drv");
    HRSRC found = spooler ? FindResourceA(spooler, MAKEINTRESOURCEA(1), "PPDFILE") : nullptr;
    HGLOBAL loaded = found ? LoadResource(spooler, found) : nullptr;
    if (!loaded) {
        std::fprintf(stderr, "no generic PPD in winspool.drv\n");
        return false;
    }
    // Where the driver looks for it: the copy AddPrinterDriverExW should make
    // is not made under Wine.
    wchar_t folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder),
                                    sizeof folder, &needed))
        return false;
    path = std::wstring(folder) + L"\\3\\sorvane-generic.ppd";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const DWORD size = SizeofResource(spooler, found);
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, LockResource(loaded), size, &written, nullptr) &&
                    written == size;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        std::fprintf(stderr, "the PPD could not be written\n");
    return ok;
}

bool addDriver(std::wstring& ppd) {
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(driverName);
    driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDataFile = ppd.data();
    driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    if (AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES))
        return true;
    std::fprintf(stderr, "AddPrinterDriverExW failed: %lu\n", GetLastError());
    return false;
}

void removePrinter(const std::wstring& name) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, &access))
        return;
    DeletePrinter(printer);
    ClosePrinter(printer);
}

// The resolution is part of the printer's default settings.
bool setResolution(const std::wstring& name, short dpi) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, &access))
        return false;
    wchar_t* device = const_cast<wchar_t*>(name.c_str());
    bool done = false;
    const LONG size = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
    std::string settings(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    auto* mode = reinterpret_cast<DEVMODEW*>(settings.data());
    if (size > 0 &&
        DocumentPropertiesW(nullptr, printer, device, mode, nullptr, DM_OUT_BUFFER) == IDOK) {
        mode->dmPrintQuality = dpi;
        mode->dmYResolution = dpi;
        mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        DocumentPropertiesW(nullptr, printer, device, mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER);
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::string buffer(needed, '\0');
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        if (GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), needed, &needed)) {
            info->pDevMode = mode;
            info->pSecurityDescriptor = nullptr;
            done = SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), 0) != FALSE;
        }
    }
    ClosePrinter(printer);
    if (!done)
        std::fprintf(stderr, "the resolution of %ls could not be set: %lu\n", name.c_str(),
                     GetLastError());
    return done;
}

bool addPrinter(const std::wstring& name, const std::wstring& port) {
    removePrinter(name);
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<wchar_t*>(name.c_str());
    info.pPortName = const_cast<wchar_t*>(port.c_str());
    info.pDriverName = const_cast<wchar_t*>(driverName);
    info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer) {
        std::fprintf(stderr, "AddPrinterW %ls failed: %lu\n", name.c_str(), GetLastError());
        return false;
    }
    ClosePrinter(printer);
    return true;
}

} // namespace

// The arguments as the wide command line has them, so that a printer's name
// may hold any character.
int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        std::fprintf(stderr, "usage: add_printers DPI NAME=UNIX-PATH...\n");
        return 2;
    }
    const short dpi = static_cast<short>(std::wcstol(argv[1], nullptr, 10));
    std::wstring ppd;
    if (!writePpd(ppd) || !addDriver(ppd))
        return 1;
    std::wstring first;
    for (int at = 2; at < argc; ++at) {
        const std::wstring argument = argv[at];
        const std::size_t equals = argument.find(L'=');
        if (equals == std::wstring::npos)
            return 2;
        const std::wstring name = argument.substr(0, equals);
        if (!addPrinter(name, argument.substr(equals + 1)) || !setResolution(name, dpi))
            return 1;
        if (first.empty())
            first = name;
    }
    if (!SetDefaultPrinterW(first.c_str())) {
        std::fprintf(stderr, "SetDefaultPrinterW failed: %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
