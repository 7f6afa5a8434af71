// The main window at any size: it opens at its template's size and places,
// grows, maximizes and restores with its controls laid out anew, never gets
// smaller than at first, and a resized box keeps its text and where the user
// stands in it, however long its lines.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// What the dialog manager makes of the main window's template on this
// screen: a copy of the template from the program's own image, made hidden in
// this process with a procedure that does nothing.
struct TemplateLayout {
    SIZE frame{}, client{};
    std::map<int, RECT> places; // in client coordinates
};

INT_PTR CALLBACK doNothing(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

RECT placeIn(HWND window, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

constexpr int everyControl[] = {
    IDC_SOURCE,  IDC_COOK,   IDC_RESULT, IDC_OPEN,         IDC_ABOUT,        IDCANCEL,  IDC_SAVE,
    IDC_VERSION, IDC_CREDIT, IDC_PRINT,  IDC_SOURCE_LABEL, IDC_RESULT_LABEL, IDC_INSIDE};

std::map<int, RECT> placesOf(HWND window) {
    std::map<int, RECT> places;
    for (int id : everyControl)
        places[id] = placeIn(window, GetDlgItem(window, id));
    return places;
}

SIZE clientOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

SIZE frameOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

TemplateLayout templateLayout() {
    TemplateLayout layout;
    HMODULE image = LoadLibraryExA(programPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found =
        image ? FindResourceA(image, MAKEINTRESOURCEA(IDD_MAIN), MAKEINTRESOURCEA(5)) : nullptr;
    if (!found) {
        ADD_FAILURE() << "no template " << IDD_MAIN << " in " << programPath;
        return layout;
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(image, found)));
    std::vector<DWORD> copy((SizeofResource(image, found) + 3) / 4);
    std::memcpy(copy.data(), bytes, SizeofResource(image, found));
    FreeLibrary(image);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(copy.data());
    dialog->style &= ~WS_VISIBLE;
    HWND made =
        CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog, nullptr, doNothing, 0);
    if (!made) {
        ADD_FAILURE() << "the template's copy could not be made";
        return layout;
    }
    layout.frame = frameOf(made);
    layout.client = clientOf(made);
    layout.places = placesOf(made);
    DestroyWindow(made);
    return layout;
}

std::string describe(const RECT& place) {
    char text[64];
    std::snprintf(text, sizeof text, "(%ld, %ld)-(%ld, %ld)", place.left, place.top, place.right,
                  place.bottom);
    return text;
}

LONG width(const RECT& place) {
    return place.right - place.left;
}
LONG height(const RECT& place) {
    return place.bottom - place.top;
}

// Where a box's text stands: its selection and the character that begins
// its first visible line.
struct View {
    Selection selection;
    LRESULT topCharacter;
};
View viewOf(HWND box) {
    return {selectionOf(box),
            SendMessageW(box, EM_LINEINDEX, SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0)};
}

// The pixels of a part of the screen, as the screen shows it.
std::vector<COLORREF> screenPixels(const RECT& part) {
    const int width = part.right - part.left, height = part.bottom - part.top;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, screen, part.left, part.top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(copy, x, y));
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Whether the window's thread has handled everything sent to it so far: the
// long boxes are laid out again inside the message that resized them.
bool answers(HWND window, int milliseconds = 60000) {
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &ignored) != 0;
}

class WindowSize : public SorvaneTest {
  protected:
    // The layout at the window's present size, against the first one: the
    // boxes and Cook take the extra width, the boxes share the extra height,
    // everything else keeps its size and its place to the edges it follows,
    // no two controls overlap and all stand inside the client area.
    void expectLaidOut(const TemplateLayout& first, const std::string& what) {
        SCOPED_TRACE(what);
        const SIZE client = clientOf(window);
        const LONG wider = client.cx - first.client.cx, taller = client.cy - first.client.cy;
        ASSERT_GE(wider, 0);
        ASSERT_GE(taller, 0);
        std::map<int, RECT> now = placesOf(window);
        for (const auto& [id, place] : now) {
            EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.cx &&
                        place.bottom <= client.cy)
                << id << " at " << describe(place) << " outside the client area";
            for (const auto& [otherId, other] : now) {
                RECT both;
                if (otherId > id) {
                    EXPECT_FALSE(IntersectRect(&both, &place, &other))
                        << id << " at " << describe(place) << " overlaps " << otherId << " at "
                        << describe(other);
                }
            }
        }
        const RECT &source = now[IDC_SOURCE], &result = now[IDC_RESULT], &cook = now[IDC_COOK];
        for (int id : {IDC_SOURCE, IDC_COOK, IDC_RESULT}) {
            EXPECT_EQ(now[id].left, first.places.at(id).left) << id;
            EXPECT_EQ(width(now[id]), width(first.places.at(id)) + wider) << id;
        }
        const LONG sourceGrew = height(source) - height(first.places.at(IDC_SOURCE));
        const LONG resultGrew = height(result) - height(first.places.at(IDC_RESULT));
        EXPECT_EQ(sourceGrew + resultGrew, taller) << "the boxes share the extra height";
        EXPECT_LE(std::abs(sourceGrew - resultGrew), 1) << "the boxes share the height equally";
        EXPECT_EQ(source.top, first.places.at(IDC_SOURCE).top);
        EXPECT_EQ(cook.top - source.bottom,
                  first.places.at(IDC_COOK).top - first.places.at(IDC_SOURCE).bottom);
        EXPECT_EQ(result.top - cook.bottom,
                  first.places.at(IDC_RESULT).top - first.places.at(IDC_COOK).bottom);
        EXPECT_EQ(height(cook), height(first.places.at(IDC_COOK)));
        // On the right: the same size and distance to the right edge, at the
        // top of the source box, at the top of the result box, or at the
        // bottom for the version and credit lines.
        for (int id : {IDC_OPEN, IDC_ABOUT, IDCANCEL, IDC_INSIDE, IDC_SAVE, IDC_PRINT, IDC_VERSION,
                       IDC_CREDIT}) {
            const RECT& was = first.places.at(id);
            EXPECT_EQ(width(now[id]), width(was)) << id;
            EXPECT_EQ(height(now[id]), height(was)) << id;
            EXPECT_EQ(client.cx - now[id].left, first.client.cx - was.left) << id;
        }
        for (int id : {IDC_OPEN, IDC_ABOUT, IDCANCEL})
            EXPECT_EQ(now[id].top - source.top,
                      first.places.at(id).top - first.places.at(IDC_SOURCE).top)
                << id;
        for (int id : {IDC_INSIDE, IDC_SAVE, IDC_PRINT})
            EXPECT_EQ(now[id].top - result.top,
                      first.places.at(id).top - first.places.at(IDC_RESULT).top)
                << id;
        for (int id : {IDC_VERSION, IDC_CREDIT})
            EXPECT_EQ(client.cy - now[id].top, first.client.cy - first.places.at(id).top) << id;
        // The labels: at the left of their boxes, at their tops.
        for (const auto& [label, box] :
             {std::pair{IDC_SOURCE_LABEL, IDC_SOURCE}, std::pair{IDC_RESULT_LABEL, IDC_RESULT}}) {
            const RECT& was = first.places.at(label);
            EXPECT_TRUE(EqualRect(&now[label], &was) ||
                        (now[label].left == was.left && width(now[label]) == width(was) &&
                         height(now[label]) == height(was)))
                << label;
            EXPECT_EQ(now[label].top - now[box].top, was.top - first.places.at(box).top) << label;
        }
    }

    // Every control where the template puts it, the window at its first size.
    void expectFirstLayout(const TemplateLayout& first, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(frameOf(window).cx, first.frame.cx);
        EXPECT_EQ(frameOf(window).cy, first.frame.cy);
        EXPECT_EQ(clientOf(window).cx, first.client.cx);
        EXPECT_EQ(clientOf(window).cy, first.client.cy);
        for (const auto& [id, place] : placesOf(window))
            EXPECT_TRUE(EqualRect(&place, &first.places.at(id)))
                << id << " at " << describe(place) << ", the template's "
                << describe(first.places.at(id));
    }

    // A click on the caption's maximize or restore box, and the wait for it.
    void clickMaximizeBox(bool maximized) {
        const POINT at = captionButtonOf(window, HTMAXBUTTON);
        ASSERT_GE(at.x, 0) << "no maximize box in the caption";
        ASSERT_TRUE(xdotoolOn("^Sorvane$", clickAt(at)));
        ASSERT_TRUE(within([&] { return (IsZoomed(window) != FALSE) == maximized; }, 60000))
            << (maximized ? "not maximized" : "not restored");
    }

    // Sets the window's size at once, as a program or a window manager does.
    void sizeTo(LONG cx, LONG cy) {
        SetWindowPos(window, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

TEST_F(WindowSize, ItOpensAtItsTemplatesSizeAndPlacesWithASizingBorder) {
    const TemplateLayout first = templateLayout();
    ASSERT_EQ(first.places.size(), std::size(everyControl));
    Launch launch("", folder, tmp);
    start(launch);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION),
              WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION);
    EXPECT_EQ(classOf(window), "#32770");
    EXPECT_EQ(textOf(window), "Sorvane");
    expectFirstLayout(first, "as it opens");
    exitWith(launch);
}

// Sizes set at once, then a maximize and a restore with real clicks: the
// layout follows each, the texts, selections and first visible lines stay.
TEST_F(WindowSize, ItGrowsMaximizesAndRestoresWithItsControlsLaidOut) {
    const TemplateLayout first = templateLayout();
    Launch launch("", folder, tmp);
    start(launch);
    std::wstring lines[2];
    for (int line = 0; line < 300; ++line) {
        lines[0] += L"field" + std::to_wstring(line) + L"=some+words+of+a+form&\r\n";
        lines[1] += L"field" + std::to_wstring(line) + L":  some words of a listing line that " +
                    L"is long enough to wrap in a narrow box\r\n";
    }
    const int ids[] = {IDC_SOURCE, IDC_RESULT};
    View views[2];
    for (int at = 0; at < 2; ++at) {
        HWND box = control(ids[at]);
        setLetters(box, lines[at]);
        SendMessageW(box, EM_SETSEL, 1234 + 100 * at, 1250 + 100 * at);
        SendMessageW(box, EM_LINESCROLL, 0, 40 + 10 * at);
        views[at] = viewOf(box);
        ASSERT_GT(views[at].topCharacter, 0);
    }
    const SIZE frame = frameOf(window);
    struct Step {
        const char* what;
        LONG wider, taller; // on the first size
    };
    const Step steps[] = {
        {"wider and taller", 301, 157}, {"one pixel more each way", 1, 1}, {"only wider", 220, 0},
        {"only taller", 0, 133},        {"the first size again", 0, 0},
    };
    // Each size starts with the first visible line of the size before: the
    // character that begins it stands in the first visible line after.
    const auto expectKept = [&](const std::string& what) {
        for (int at = 0; at < 2; ++at) {
            HWND box = control(ids[at]);
            EXPECT_TRUE(lettersOf(box) == lines[at]) << what << ": box " << ids[at];
            EXPECT_TRUE(selectionOf(box) == views[at].selection) << what << ": box " << ids[at];
            EXPECT_EQ(SendMessageW(box, EM_LINEFROMCHAR, views[at].topCharacter, 0),
                      SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0))
                << what << ": box " << ids[at] << " shows another first line";
            views[at].topCharacter = viewOf(box).topCharacter;
        }
    };
    for (const Step& step : steps) {
        sizeTo(frame.cx + step.wider, frame.cy + step.taller);
        EXPECT_EQ(frameOf(window).cx, frame.cx + step.wider) << step.what;
        EXPECT_EQ(frameOf(window).cy, frame.cy + step.taller) << step.what;
        expectLaidOut(first, step.what);
        expectKept(step.what);
    }
    expectFirstLayout(first, "sized back");
    clickMaximizeBox(true);
    EXPECT_GT(clientOf(window).cx, first.client.cx);
    EXPECT_GT(clientOf(window).cy, first.client.cy);
    expectLaidOut(first, "maximized");
    expectKept("maximized");
    clickMaximizeBox(false);
    expectFirstLayout(first, "restored");
    expectKept("restored");
    exitWith(launch);
}

// The character at which each visual line of a box begins.
std::vector<LRESULT> lineStarts(HWND box) {
    std::vector<LRESULT> starts;
    const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
    for (LRESULT line = 0; line < lines; ++line)
        starts.push_back(SendMessageW(box, EM_LINEINDEX, line, 0));
    return starts;
}

// Words longer than a line, which the boxes break at their width, and TABs,
// which they break by the width too, however short the words: after the
// window has grown, and shrunk again, a box with short lines ends them where
// a box of that size given the same text ends them.
TEST_F(WindowSize, ABoxOfShortLinesBreaksThemAtItsNewWidth) {
    Launch launch("", folder, tmp);
    start(launch);
    std::wstring longWords, tabs;
    for (int line = 0; line < 30; ++line) {
        longWords += L"t" + std::to_wstring(line) + L"=" + std::wstring(150 + 7 * line, L'A') +
                     L" and\tsome\twords " + std::wstring(40, L'b') + L"\r\n";
        for (int word = 0; word < 40 + line; ++word)
            tabs += std::wstring(1 + (line + word) % 6, static_cast<wchar_t>(L'a' + word % 26)) +
                    (word % 3 ? L"\t" : L" ");
        tabs += L"\r\n";
    }
    HWND result = control(IDC_RESULT);
    const SIZE frame = frameOf(window);
    for (const std::wstring* text : {&longWords, &tabs}) {
        SCOPED_TRACE(text == &tabs ? "TABs between short words" : "words longer than a line");
        setLetters(result, *text);
        for (const LONG wider : {230, 0}) {
            sizeTo(frame.cx + wider, frame.cy);
            const std::vector<LRESULT> resized = lineStarts(result);
            setLetters(result, *text);
            EXPECT_TRUE(lineStarts(result) == resized)
                << (wider ? "wider: " : "back: ") << resized.size() << " lines, set anew "
                << lineStarts(result).size();
        }
    }
    exitWith(launch);
}

TEST_F(WindowSize, ItIsNeverSmallerThanAtFirst) {
    const TemplateLayout first = templateLayout();
    Launch launch("", folder, tmp);
    start(launch);
    const SIZE frame = frameOf(window);
    sizeTo(frame.cx - 100, frame.cy - 60);
    expectFirstLayout(first, "sized smaller at once");
    sizeTo(frame.cx + 200, frame.cy - 60);
    EXPECT_EQ(frameOf(window).cy, frame.cy) << "made lower than at first";
    expectLaidOut(first, "wider, and asked to be lower");
    sizeTo(frame.cx, frame.cy);
    // Drags of the corner, as the user makes them: out, then in past the
    // first size.
    const auto drag = [&](LONG x, LONG y) {
        ASSERT_TRUE(dragCorner(window, "^Sorvane$", x, y));
        // Handled once the drag's loop is over.
        ASSERT_TRUE(answers(window));
    };
    drag(60, 40);
    EXPECT_EQ(frameOf(window).cx, frame.cx + 60) << "the drag did not size the window";
    EXPECT_EQ(frameOf(window).cy, frame.cy + 40) << "the drag did not size the window";
    drag(-180, -120);
    expectFirstLayout(first, "dragged smaller");
    exitWith(launch);
}

// The drag mode of the Wine prefix's windows for the launches made while it
// stands (a program reads it once), and the mode before it back at the end.
class DragMode {
  public:
    explicit DragMode(bool fullWindows) {
        SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &before, 0);
        set(fullWindows);
    }
    ~DragMode() { set(before != FALSE); }
    DragMode(const DragMode&) = delete;
    DragMode& operator=(const DragMode&) = delete;

  private:
    static void set(bool fullWindows) {
        SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, fullWindows, nullptr, SPIF_UPDATEINIFILE);
    }
    BOOL before = FALSE;
};

// A one-line form of 100 KB with a value of raw UTF-8 letters, and a word of
// 3,000 letters that makes a long line of the listing too: both boxes hold a
// line longer than a box takes quickly in one go.
std::string longLineForm() {
    std::string form = "name=Jos\xC3\xA9+M\xC3\xBCller";
    for (int field = 0; form.size() < 100 * 1024; ++field)
        form += "&f" + std::to_string(field) + "=v%2B" + std::to_string(field);
    return form + "&t=" + std::string(3000, 'A');
}

// Maximized, restored and dragged bigger with real clicks: a box whose line is
// too long for the box to lay out quickly is laid out again in pieces, and
// keeps its text, its selection, its first visible line, its modified flag
// and its encoding. While the border is dragged with the window drawn as it
// goes, only what is quick to move follows; such a box takes its size when
// the drag ends.
TEST_F(WindowSize, ABoxWithALongLineKeepsItsTextThroughMaximizeRestoreAndDrag) {
    const TemplateLayout first = templateLayout();
    const std::string form = longLineForm();
    writeFile(folder / "form.txt", form);
    const std::wstring listing = utf8Letters(cookedByTool(folder / "form.txt"));
    ASSERT_FALSE(listing.empty());
    const int ids[] = {IDC_SOURCE, IDC_RESULT};
    const std::wstring texts[] = {utf8Letters(form), listing};
    for (const bool fullWindows : {true, false}) {
        SCOPED_TRACE(fullWindows ? "the window drawn as it is dragged" : "a frame dragged");
        const DragMode mode(fullWindows);
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(within([&] { return enabled(IDC_SAVE); }, 60000)) << "no listing came";
        ASSERT_TRUE(lettersOf(control(IDC_RESULT)) == listing);
        View views[2];
        for (int at = 0; at < 2; ++at) {
            HWND box = control(ids[at]);
            const DWORD from = at == 0 ? 70000 : 30000;
            SendMessageW(box, EM_SETSEL, from, from + 9);
            SendMessageW(box, EM_LINESCROLL, 0, 25);
            views[at] = viewOf(box);
        }
        SendMessageW(control(IDC_SOURCE), EM_SETMODIFY, TRUE, 0);
        const auto expectKept = [&](const std::string& what) {
            SCOPED_TRACE(what);
            ASSERT_TRUE(answers(window));
            for (int at = 0; at < 2; ++at) {
                HWND box = control(ids[at]);
                EXPECT_TRUE(lettersOf(box) == texts[at]) << "box " << ids[at] << " lost its text";
                EXPECT_TRUE(selectionOf(box) == views[at].selection) << "box " << ids[at];
                EXPECT_EQ(SendMessageW(box, EM_LINEFROMCHAR, views[at].topCharacter, 0),
                          SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0))
                    << "box " << ids[at] << " shows another first line";
                EXPECT_EQ(SendMessageW(box, EM_GETMODIFY, 0, 0) != 0, at == 0) << "box " << ids[at];
                views[at].topCharacter = viewOf(box).topCharacter;
            }
            expectLaidOut(first, what);
        };
        clickMaximizeBox(true);
        expectKept("maximized");
        clickMaximizeBox(false);
        expectKept("restored");
        expectFirstLayout(first, "restored");

        const SIZE frame = frameOf(window);
        ASSERT_TRUE(dragCorner(window, "^Sorvane$", 150, 90, false));
        if (fullWindows) {
            // Under way: the window and Cook have followed, the long boxes not.
            EXPECT_TRUE(within([&] { return frameOf(window).cx == frame.cx + 150; }))
                << "the window did not follow the drag";
            // The drag's loop handles what is sent once the move is laid out.
            ASSERT_TRUE(answers(window, 5000));
            EXPECT_EQ(width(placeIn(window, control(IDC_COOK))),
                      width(first.places.at(IDC_COOK)) + 150);
            for (int id : ids)
                EXPECT_EQ(width(placeIn(window, control(id))), width(first.places.at(id)))
                    << id << " followed the drag";
        }
        EXPECT_EQ(runUnix("xdotool mouseup 1"), 0);
        EXPECT_TRUE(within([&] { return frameOf(window).cx == frame.cx + 150; }))
            << "the drag did not size the window";
        expectKept("dragged bigger");
        EXPECT_EQ(frameOf(window).cy, frame.cy + 90);

        // The source box is read as it came: the TAB record has the bytes.
        click(IDC_COOK);
        const auto files = scratchFiles(tmp);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(readFile(tmp / files[0]).rfind("Jos\xC3\xA9 M\xC3\xBCller\t", 0), 0u)
            << "the source box lost its encoding";
        exitWith(launch);
    }
}

// The pixels of the window's client area, as the screen shows it, that stand
// outside every visible control and are not the dialog's face colour: paint
// that nothing has drawn over since.
std::size_t leftOverPixels(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(copy, old);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<RGBQUAD> pixels(static_cast<std::size_t>(width) * height);
    GetDIBits(copy, bitmap, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    std::vector<RECT> controls;
    for (int id : everyControl)
        if (IsWindowVisible(GetDlgItem(window, id)))
            controls.push_back(placeIn(window, GetDlgItem(window, id)));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::size_t count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGBQUAD& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            if (RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue) == face)
                continue;
            const POINT at{x, y};
            count += std::none_of(controls.begin(), controls.end(),
                                  [&](const RECT& place) { return PtInRect(&place, at); });
        }
    return count;
}

// A source box that holds a long line is laid out again in pieces when it
// takes a smaller size, hidden from drawing meanwhile; the part of the window
// that it leaves must be drawn afresh, not keep its old text over the
// dialog's face, the buttons' column and the Cook row. After a maximize and a
// restore, and after a drag of the border inward.
TEST_F(WindowSize, NothingOfALongLinesOldLayoutStaysDrawnWhereTheBoxWas) {
    writeFile(folder / "form.txt", longLineForm());
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(within([&] { return enabled(IDC_SAVE); }, 60000)) << "no listing came";
    ASSERT_TRUE(within([&] { return leftOverPixels(window) == 0; }, 5000))
        << leftOverPixels(window) << " pixels drawn outside the controls as it opened";
    clickMaximizeBox(true);
    clickMaximizeBox(false);
    ASSERT_TRUE(answers(window));
    EXPECT_TRUE(within([&] { return leftOverPixels(window) == 0; }, 5000))
        << leftOverPixels(window) << " pixels left over after a maximize and a restore";
    const SIZE frame = frameOf(window);
    sizeTo(frame.cx + 200, frame.cy + 120);
    ASSERT_TRUE(answers(window));
    ASSERT_TRUE(within([&] { return leftOverPixels(window) == 0; }, 5000))
        << leftOverPixels(window) << " pixels drawn outside the controls, made larger";
    ASSERT_TRUE(dragCorner(window, "^Sorvane$", -200, -120));
    ASSERT_TRUE(within([&] { return frameOf(window).cx == frame.cx; }))
        << "the drag did not size the window";
    ASSERT_TRUE(answers(window));
    EXPECT_TRUE(within([&] { return leftOverPixels(window) == 0; }, 5000))
        << leftOverPixels(window) << " pixels left over after a drag inward";
    exitWith(launch);
}

// The text after a resize is the text before it, so a long paste can still
// be undone after one, and the undo redone after the next, in both boxes at
// once: with Ctrl+Z, and with the context menu's Undo, which the box offers
// only while the control has something to undo.
TEST_F(WindowSize, ALongPastesUndoAndRedoOutliveAResize) {
    Launch launch("", folder, tmp);
    start(launch);
    std::wstring pasted;
    for (int field = 0; pasted.size() < 5000; ++field)
        pasted += (field ? L"&f" : L"f") + std::to_wstring(field) + L"=the+quick+brown+fox%2C";
    ASSERT_TRUE(putOnClipboard(pasted));
    const int ids[] = {IDC_SOURCE, IDC_RESULT};
    const std::wstring before[] = {L"a=1&b=2", L"a:  1\r\nb:  2\r\nc:  3\r\n"};
    const Selection selected[] = {{0, 7}, {7, 12}};
    std::wstring after[2];
    for (int at = 0; at < 2; ++at) {
        HWND box = control(ids[at]);
        setLetters(box, before[at]);
        ASSERT_TRUE(giveKeyboard(window, box));
        SendMessageW(box, EM_SETSEL, selected[at].start, selected[at].end);
        ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
        after[at] = before[at];
        after[at].replace(selected[at].start, selected[at].end - selected[at].start, pasted);
        ASSERT_TRUE(within([&] { return lettersOf(box) == after[at]; }, 60000));
    }
    // A right click on the box and U, the menu's Undo, or Ctrl+Z.
    const auto undo = [&](HWND box, bool byMenu) {
        if (!byMenu)
            return pressKeys(window, box, {VK_CONTROL, 'Z'});
        if (!giveKeyboard(window, box))
            return false;
        rightClickAt(centreOf(box));
        if (!within([&] { return shownMenuOf(window) != nullptr; }, 5000))
            return false;
        sendKeys({'U'});
        return within([&] { return shownMenuOf(window) == nullptr; }, 5000);
    };
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximized: the undo" : "restored: the redo");
        clickMaximizeBox(maximized);
        for (int at = 0; at < 2; ++at) {
            SCOPED_TRACE(ids[at] == IDC_SOURCE ? "the source box" : "the result box");
            HWND box = control(ids[at]);
            ASSERT_TRUE(lettersOf(box) == (maximized ? after[at] : before[at]));
            ASSERT_TRUE(undo(box, ids[at] == IDC_RESULT));
            const std::wstring& wanted = maximized ? before[at] : after[at];
            EXPECT_TRUE(within([&] { return lettersOf(box) == wanted; }))
                << (maximized ? "the paste was not undone" : "the undo was not redone");
            const Selection back =
                maximized ? selected[at]
                          : Selection{selected[at].start,
                                      static_cast<DWORD>(selected[at].start + pasted.size())};
            EXPECT_TRUE(selectionOf(box) == back) << "what came back is not selected";
        }
    }
    exitWith(launch);
}

// Every control that the layout moves is drawn at its new place as it was
// at its old one, and the boxes are drawn with their text: with short lines,
// which the boxes lay out themselves, and with a long one in the source box,
// laid out again in pieces.
TEST_F(WindowSize, EveryControlIsDrawnWhereItStands) {
    const int moved[] = {IDC_OPEN,  IDC_ABOUT,   IDCANCEL,   IDC_SAVE,
                         IDC_PRINT, IDC_VERSION, IDC_CREDIT, IDC_RESULT_LABEL};
    const auto shown = [&](int id) {
        RECT place;
        GetWindowRect(control(id), &place);
        return screenPixels(place);
    };
    // Not one colour all over.
    const auto drawn = [](const std::vector<COLORREF>& pixels) {
        return !pixels.empty() && std::count(pixels.begin(), pixels.end(), pixels[0]) <
                                      static_cast<std::ptrdiff_t>(pixels.size());
    };
    for (const std::size_t length : {7, 2000}) {
        SCOPED_TRACE(length > 1024 ? "a long line" : "short lines");
        std::string line = "a=1&b=2";
        while (line.size() < length)
            line += "&b=" + std::to_string(line.size());
        Launch launch("", folder, tmp);
        start(launch);
        paste(IDC_SOURCE, line);
        click(IDC_COOK);
        std::map<int, std::vector<COLORREF>> before;
        ASSERT_TRUE(within([&] {
            bool still = true;
            for (int id : moved) {
                const std::vector<COLORREF> now = shown(id);
                still = still && drawn(now) && now == before[id];
                before[id] = now;
            }
            return still;
        })) << "the window is not drawn on the screen";
        clickMaximizeBox(true);
        ASSERT_TRUE(answers(window));
        for (int id : moved)
            EXPECT_TRUE(within([&] { return shown(id) == before[id]; }, 3000))
                << id << " is not drawn at its new place";
        for (int id : {IDC_SOURCE, IDC_RESULT})
            EXPECT_TRUE(within([&] { return drawn(shown(id)); }, 3000)) << id << " stands blank";
        exitWith(launch);
    }
}

} // namespace
