// Every way out of the window asks first when the boxes hold text that is
// not saved: typed or pasted into a box since its last load, or the result
// edited since the last cook. No keeps the window as it was; Yes, or nothing
// to lose, ends it as Exit always has.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <functional>

namespace {

// Drives the running program with sent keys and xdotool clicks, then watches whether a question
// comes up or the process ends. The ways out sit in one shared table and act on the fixture handed
// to them, so a launch has to be started, and its window known, before a way is taken. After that
// askedOrEnded waits for either outcome, and the question is answered by key through answerWith or
// by a sent IDYES. Keys go to whatever is active, so the steps wait for focus, text or activation
// before they go on.
class CloseQuestion : public SorvaneTest {
  protected:
    // The way out, taken as the user takes it.
    struct Way {
        const char* what;
        // The fixture comes in as a parameter because the table is static and outlives the fixture
        // of a single test; a captured one would dangle in the next test.
        std::function<::testing::AssertionResult(CloseQuestion&)> take;
    };
    static const std::vector<Way>& ways() {
        static const std::vector<Way> all = {
            {"Escape", [](CloseQuestion& test) { return test.keysIn(IDC_SOURCE, {VK_ESCAPE}); }},
            {"Alt+F4",
             [](CloseQuestion& test) {
                 // Sent from the result box, while Escape goes from the source box, so a way out
                 // by key is tried with the focus in either box.
                 return test.keysIn(IDC_RESULT, {VK_MENU, VK_F4});
             }},
            {"the close box",
             [](CloseQuestion& test) { return test.clickOn(closeBoxOf(test.window)); }},
            {"Exit",
             [](CloseQuestion& test) { return test.clickOn(centreOf(test.control(IDCANCEL))); }},
        };
        return all;
    }

    ::testing::AssertionResult keysIn(int id, std::initializer_list<WORD> keys) {
        // Without the focus the keys would land in some other control, and the test would judge
        // the wrong thing.
        if (!focusControl(window, control(id)))
            return ::testing::AssertionFailure() << "control " << id << " got no focus";
        return pressKeys(keys) ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << "the keys were not sent";
    }
    ::testing::AssertionResult clickOn(POINT at) {
        // A negative x stands for a point that was not found; it fails here with a message instead
        // of being passed on to xdotool.
        if (at.x < 0)
            return ::testing::AssertionFailure() << "nothing to click";
        SetForegroundWindow(window);
        // An exit status of 0 says only that xdotool ran. What the click did shows later, in
        // askedOrEnded.
        return runUnix("xdotool " + clickAt(at)) == 0
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "xdotool failed";
    }

    // The question, read, once it stands; or none when the program ended.
    ShownBox askedOrEnded(Launch& launch) {
        ShownBox asked;
        // Looks for the question without waiting, then at the process, in turn, so that neither
        // outcome has to time out before the other is seen. The result of the wait is dropped: a
        // timeout also gives back a null window, and callers tell it from an ended program by the
        // exit code.
        within([&] {
            asked = closeQuestion(window, 0);
            return asked.window || launch.exitCode(0) != -1;
        });
        return asked;
    }

    // Yes or No, answered with keys: Enter takes the default.
    static ::testing::AssertionResult answerWith(const ShownBox& asked, WORD key) {
        // The question gets three seconds to become active by itself; after that it is brought
        // forward, since the key would otherwise go to another window.
        if (!within([&] { return activeIn(asked.window) == asked.window; }, 3000))
            SetForegroundWindow(asked.window);
        if (!pressKeys({key}))
            return ::testing::AssertionFailure() << "the key was not sent";
        // Success means that the box has gone, not which answer it took; the caller checks that by
        // the exit code.
        return within([&] { return !IsWindow(asked.window); })
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the question stands on";
    }
};

// Each way out, with typed text: the question, as a warning; Enter answers
// No, its default, and the window stays as it was, with the text, its
// selection and the focus; Y answers Yes, and the program ends.
TEST_F(CloseQuestion, EveryWayOutAsksAndNoKeepsTheWindow) {
    // A fresh launch for each way, since Yes ends the program at the foot of the loop.
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.what);
        Launch launch("", folder, tmp);
        ASSERT_NO_FATAL_FAILURE(start(launch));
        ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
        ASSERT_TRUE(typeLetters(L"typed=1"));
        // The letters arrive some time after they are sent. Any still on the way when the
        // selection is set below would replace the selected text.
        ASSERT_TRUE(within([&] { return text(IDC_SOURCE) == "typed=1"; }));
        // Selects "ped" of "typed=1": neither a bare caret nor the whole text, so a selection that
        // was reset or widened by the question shows.
        SendMessageA(control(IDC_SOURCE), EM_SETSEL, 2, 5);
        const WindowState before = state();
        ASSERT_TRUE(way.take(*this));
        const ShownBox asked = askedOrEnded(launch);
        ASSERT_NE(asked.window, nullptr) << "ended without asking";
        EXPECT_EQ(asked.caption, "Sorvane");
        EXPECT_EQ(asked.owner, window);
        EXPECT_NE(asked.icon, nullptr) << "no icon";
        EXPECT_NE(GetDlgItem(asked.window, IDYES), nullptr);
        EXPECT_NE(GetDlgItem(asked.window, IDNO), nullptr);
        EXPECT_EQ(GetDlgItem(asked.window, IDCANCEL), nullptr) << "a third answer";
        ASSERT_TRUE(answerWith(asked, VK_RETURN)) << "Enter";
        // Waits a full second, so that a program which is wrongly ending has time to do so; -1
        // means it still runs.
        EXPECT_EQ(launch.exitCode(1000), -1) << "Enter, the default, ended the program";
        EXPECT_TRUE(state() == before);
        EXPECT_TRUE(selectionOf(control(IDC_SOURCE)) == Selection({2, 5}));
        EXPECT_TRUE(IsWindowVisible(window));
        activateAfterBox();

        // The same launch again, with nothing typed in between: a No must not count the text as
        // saved.
        ASSERT_TRUE(way.take(*this)) << "again";
        const ShownBox again = askedOrEnded(launch);
        ASSERT_NE(again.window, nullptr) << "ended without asking again";
        ASSERT_TRUE(answerWith(again, 'Y')) << "Y";
        EXPECT_EQ(launch.exitCode(), 1);
    }
}

// Escape in the Find dialog closes the dialog, and only it: the window asks
// nothing and stays; Escape in the window then asks.
TEST_F(CloseQuestion, EscapeInTheFindDialogClosesOnlyIt) {
    Launch launch("", folder, tmp);
    ASSERT_NO_FATAL_FAILURE(start(launch));
    ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
    ASSERT_TRUE(typeLetters(L"typed=1"));
    ASSERT_TRUE(within([&] { return text(IDC_SOURCE) == "typed=1"; }));
    ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_CONTROL, 'F'}));
    const ShownBox find = findBox("Find");
    ASSERT_NE(find.window, nullptr);
    // Escape sent before the dialog is active would reach the main window and bring up the very
    // question this test rules out.
    ASSERT_TRUE(within([&] { return activeIn(window) == find.window; }));
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    EXPECT_TRUE(within([&] { return !IsWindow(find.window); })) << "Escape left the dialog";
    // A second is allowed for a question that must not come; a check without a wait could pass
    // before it appeared.
    EXPECT_EQ(closeQuestion(window, 1000).window, nullptr) << "Escape in the dialog asked";
    EXPECT_EQ(launch.exitCode(0), -1);
    EXPECT_EQ(text(IDC_SOURCE), "typed=1");
    ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_ESCAPE}));
    const ShownBox asked = askedOrEnded(launch);
    ASSERT_NE(asked.window, nullptr) << "Escape in the window did not ask";
    ASSERT_TRUE(answerWith(asked, 'Y'));
    EXPECT_EQ(launch.exitCode(), 1);
}

// With nothing to lose every way out ends the program at once.
TEST_F(CloseQuestion, EveryWayOutEndsAtOnceWithNothingToLose) {
    writeFile(folder / "form.txt", "a=1");
    for (const Way& way : ways()) {
        for (const char* argument : {"", "form.txt"}) {
            SCOPED_TRACE(std::string(way.what) + (*argument ? ", a file loaded" : ", empty"));
            Launch launch(argument, folder, tmp);
            ASSERT_NO_FATAL_FAILURE(start(launch));
            // A file named at start is listed by the launch itself, so the way out is taken only
            // once "a=1" stands as its listing.
            ASSERT_TRUE(within([&] { return text(IDC_RESULT) == (*argument ? "a:  1\r\n" : ""); }));
            ASSERT_TRUE(way.take(*this));
            const ShownBox asked = askedOrEnded(launch);
            EXPECT_EQ(asked.window, nullptr) << "asked";
            // A question that should not be there is still answered Yes, so that the program ends
            // and the remaining rounds can start their own.
            if (asked.window)
                SendMessageA(asked.window, WM_COMMAND, IDYES, 0);
            EXPECT_EQ(launch.exitCode(), 1);
            EXPECT_TRUE(scratchFiles(tmp).empty());
        }
    }
}

// What there is to lose, made as the user makes it, and whether Escape asks.
TEST_F(CloseQuestion, WhatIsSavedAndWhatNot) {
    writeFile(folder / "form.txt", "a=1&b=2");
    const fs::path saved = folder / "saved.txt";
    using Steps = std::function<void()>;
    const auto type = [this](int id, const std::wstring& letters) {
        // The letters are copied into the step, which runs long after the argument they came from
        // has gone.
        return [=, this] {
            ASSERT_TRUE(focusControl(window, control(id)));
            ASSERT_TRUE(typeLetters(letters));
            // Searches instead of comparing, because the box may already hold text: "&c=3" is
            // typed into a box that holds "a=1&b=2".
            ASSERT_TRUE(
                within([&] { return lettersOf(control(id)).find(letters) != std::wstring::npos; }));
        };
    };
    const Steps cook = [this] {
        ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_CONTROL, VK_RETURN}));
        // Cook turning disabled is the sign that the cook is through; a later step would otherwise
        // race it.
        ASSERT_TRUE(within([&] { return !enabled(IDC_COOK); }));
    };
    const auto save = [this, saved](int kind) {
        return [=, this] {
            // A null window means that no message box followed the save.
            EXPECT_EQ(saveResultsAs(window, kind, saved.string()).window, nullptr)
                << "the save failed";
            activateAfterBox();
        };
    };
    const Steps emptyBox = [this] {
        ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_CONTROL, 'A'}));
        ASSERT_TRUE(pressKeys({VK_DELETE}));
        ASSERT_TRUE(within([&] { return text(IDC_SOURCE).empty(); }));
    };
    struct Case {
        const char* what;
        const char* argument;
        std::vector<Steps> steps;
        bool asks;
    };
    // The rules behind the last column: a cook does not save typed text, but it does replace an
    // edited listing. Saving as text covers both the typed source and the edit; saving the record
    // covers the source alone. Emptying the source after a cook still asks, as the unsaved listing
    // of "q=1" remains.
    const Case cases[] = {
        {"typed into the source box", "", {type(IDC_SOURCE, L"q=1")}, true},
        {"pasted into the source box",
         "",
         {[this] {
             ASSERT_TRUE(putOnClipboard(L"q=pasted"));
             ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_CONTROL, 'V'}));
             ASSERT_TRUE(within([&] { return text(IDC_SOURCE) == "q=pasted"; }));
         }},
         true},
        {"typed into the empty result box", "", {type(IDC_RESULT, L"notes")}, true},
        {"typed, then deleted again", "", {type(IDC_SOURCE, L"q=1"), emptyBox}, false},
        {"a loaded file, all selected with Ctrl+A",
         "form.txt",
         {[this] {
             // Ctrl+A reaches the boxes as a key press but changes no text, so it must not count
             // as an edit.
             ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_CONTROL, 'A'}));
             ASSERT_TRUE(keysIn(IDC_RESULT, {VK_CONTROL, 'A'}));
         }},
         false},
        {"a loaded file, typed into", "form.txt", {type(IDC_SOURCE, L"&c=3")}, true},
        {"a loaded file, its listing edited", "form.txt", {type(IDC_RESULT, L"note")}, true},
        {"a loaded file cooked again", "form.txt", {type(IDC_RESULT, L"note"), cook}, false},
        {"typed and cooked", "", {type(IDC_SOURCE, L"q=1"), cook}, true},
        {"typed, cooked, saved as text", "", {type(IDC_SOURCE, L"q=1"), cook, save(1)}, false},
        {"typed, cooked, appended as text", "", {type(IDC_SOURCE, L"q=1"), cook, save(2)}, false},
        {"typed, cooked, its record saved", "", {type(IDC_SOURCE, L"q=1"), cook, save(3)}, false},
        {"typed, cooked, its record appended",
         "",
         {type(IDC_SOURCE, L"q=1"), cook, save(4)},
         false},
        {"typed, cooked, saved, typed again",
         "",
         {type(IDC_SOURCE, L"q=1"), cook, save(1), type(IDC_SOURCE, L"&r=2")},
         true},
        {"typed, cooked, the source emptied", "", {type(IDC_SOURCE, L"q=1"), cook, emptyBox}, true},
        {"a listing edited, then saved as text",
         "form.txt",
         {type(IDC_RESULT, L"note"), save(1)},
         false},
        {"a listing edited, then its record saved: the edit is not in it",
         "form.txt",
         {type(IDC_RESULT, L"note"), save(3)},
         true},
        {"typed, and a save that failed",
         "",
         {type(IDC_SOURCE, L"q=1"), cook,
          [&, this] {
              // The folder "missing" is not created, so the save has to fail, and the typed text
              // stays unsaved.
              const ShownBox told =
                  saveResultsAs(window, 1, (folder / "missing" / "saved.txt").string());
              EXPECT_NE(told.window, nullptr) << "the save did not fail";
              activateAfterBox();
          }},
         true},
    };
    for (const Case& made : cases) {
        SCOPED_TRACE(made.what);
        std::error_code ignored;
        // Clears what the case before saved, so that a save or an append starts without the file.
        // The error code keeps a failed removal from throwing.
        fs::remove(saved, ignored);
        Launch launch(made.argument, folder, tmp);
        ASSERT_NO_FATAL_FAILURE(start(launch));
        // Steps that ran before the listing is in place could have their typing overwritten by it.
        if (*made.argument) {
            ASSERT_TRUE(within([&] { return text(IDC_RESULT) == "a:  1\r\nb:  2\r\n"; }));
        }
        // An ASSERT inside a step returns from that step only; this check stops the test before
        // later steps build on a failed one.
        for (const Steps& step : made.steps)
            ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_TRUE(keysIn(IDC_SOURCE, {VK_ESCAPE}));
        const ShownBox asked = askedOrEnded(launch);
        EXPECT_EQ(asked.window != nullptr, made.asks);
        // Sent straight to the box, as the answering itself is tested elsewhere. It is done
        // whether or not the question was expected, so that the launch ends before the next case.
        if (asked.window)
            SendMessageA(asked.window, WM_COMMAND, IDYES, 0);
        EXPECT_EQ(launch.exitCode(), 1);
    }
}

} // namespace
