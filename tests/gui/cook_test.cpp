// The Cook command: what a cook leaves of the window, and the window after a
// cook that the parser or the scratch files stop.
#include "../../resources/resource.h"
#include "driving.h"

namespace {

using Cook = SorvaneTest;

TEST_F(Cook, OnlyWhiteSpaceCooksAsAnEmptySource) {
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_RESULT, "by hand");
    paste(IDC_SOURCE, " \t\r\n \r\n ");
    ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
    click(IDC_COOK);
    EXPECT_EQ(text(IDC_RESULT), "") << "the result box is emptied";
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_TRUE(enabled(IDC_SAVE)) << "Save after a cook, even of nothing";
    EXPECT_TRUE(enabled(IDC_PRINT));
    EXPECT_TRUE(focusOn(IDC_RESULT));
    const auto files = scratchFiles(tmp);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readFile(tmp / files[0]), "") << "an empty TAB record";
    exitWith(launch);
}

// A whole URL or a whole request pasted into the source box cooks as the
// form it carries; the box keeps all that was pasted.
TEST_F(Cook, AUrlOrARequestCooksAsItsForm) {
    struct Case {
        const char* what;
        std::string pasted, result, record;
    };
    const Case cases[] = {
        {"a URL, wrapped over two lines",
         "https://shop.example/search?q=caf%C3%A9&pa\r\nge=2#results",
         "q:  caf\xC3\xA9\r\npage:  2\r\n", "caf\xC3\xA9\t2"},
        {"an OAuth redirect", "https://app.example/cb#access_token=abc&token_type=bearer",
         "access_token:  abc\r\ntoken_type:  bearer\r\n", "abc\tbearer"},
        {"a request with a query and a form body",
         "POST /order?src=mail HTTP/1.1\r\nHost: shop.example\r\n"
         "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n\r\n"
         "item=42&note=ring+twice",
         "src:  mail\r\nitem:  42\r\nnote:  ring twice\r\n", "mail\t42\tring twice"},
        {"a request with a body of another type",
         "POST /api?id=7 HTTP/1.1\r\nContent-Type: application/json\r\n\r\n{\"id\": 7}",
         "id:  7\r\n(body not cooked: application/json)\r\n", "7"},
    };
    Launch launch("", folder, tmp);
    start(launch);
    for (const Case& c : cases) {
        replace(IDC_SOURCE, c.pasted);
        ASSERT_TRUE(within([&] { return enabled(IDC_COOK); })) << c.what;
        click(IDC_COOK);
        // A UTF-8 listing shows as its letters.
        EXPECT_EQ(utf8Of(lettersOf(control(IDC_RESULT))), c.result) << c.what;
        EXPECT_EQ(text(IDC_SOURCE), c.pasted) << c.what << ": the source box changed";
        const auto files = scratchFiles(tmp);
        ASSERT_EQ(files.size(), 1u) << c.what;
        EXPECT_EQ(readFile(tmp / files[0]), c.record) << c.what;
    }
    exitWith(launch);
}

// A multipart body pasted into the source box, bare as a browser's request
// view shows it or a whole request cut short: Cook lists one variable a part,
// exactly as sorvane-cook prints it, and the record holds their values.
TEST_F(Cook, APastedMultipartBodyCooksAsTheToolPrintsIt) {
    const std::string boundary = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
    const std::string delimiter = "--" + boundary + "\r\n";
    const std::string disposition = "Content-Disposition: form-data; name=";
    const std::string notes = "line 1\r\n--" + boundary.substr(0, 16) + "\r\nline 3\r\n";
    const std::string body =
        delimiter + disposition + "\"title\"\r\n\r\nHoliday photos\r\n" + delimiter + disposition +
        "\"notes\"; filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\n" + notes + "\r\n" +
        delimiter + disposition + "\"message\"\r\n\r\nring twice\r\nat the door\r\n" + delimiter +
        disposition + "\"empty\"; filename=\"\"\r\n\r\n\r\n--" + boundary + "--\r\n";
    const std::string request =
        "POST /upload?album=7 HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
        "boundary=\"" +
        boundary + "\"\r\n\r\n" + body.substr(0, body.find("ring twice") + 4);
    const std::string file =
        "(file \"notes.txt\", text/plain, " + std::to_string(notes.size()) + " bytes)";
    struct Case {
        const char* what;
        std::string pasted, result, record;
    };
    const Case cases[] = {
        {"a bare body", body,
         "title:  Holiday photos\r\nnotes:  " + file +
             "\r\nmessage:  ring twice\r\r\nat the door\r\nempty:  (no file)\r\n",
         "Holiday photos\t" + file + "\tring twice  at the door\t(no file)"},
        {"a request cut short", request,
         "album:  7\r\ntitle:  Holiday photos\r\nnotes:  " + file +
             "\r\nmessage:  ring\r\n(body cut short: no closing boundary)\r\n",
         "7\tHoliday photos\t" + file + "\tring"},
    };
    Launch launch("", folder, tmp);
    start(launch);
    for (const Case& c : cases) {
        writeFile(folder / "pasted.txt", c.pasted);
        const std::string printed = cookedByTool(folder / "pasted.txt");
        EXPECT_EQ(printed, c.result) << c.what << ": sorvane-cook";
        SendMessageA(control(IDC_SOURCE), EM_SETSEL, 0, -1);
        ASSERT_TRUE(pasteLetters(control(IDC_SOURCE), utf8Letters(c.pasted))) << c.what;
        ASSERT_TRUE(within([&] { return enabled(IDC_COOK); })) << c.what;
        click(IDC_COOK);
        EXPECT_EQ(text(IDC_RESULT), printed) << c.what << ": the window";
        EXPECT_EQ(text(IDC_SOURCE), c.pasted) << c.what << ": the source box changed";
        const auto files = scratchFiles(tmp);
        ASSERT_EQ(files.size(), 1u) << c.what;
        EXPECT_EQ(readFile(tmp / files[0]), c.record) << c.what;
    }
    exitWith(launch);
}

TEST_F(Cook, TooManyVariablesLeaveTheWindowAsItWas) {
    // A line a field: the word-wrapping source box takes one line of 64 KB in a
    // time that grows with the square of its length, over ten seconds here,
    // and the line breaks are dropped as white space before the parse.
    std::string form;
    for (int i = 0; i < 32768; ++i)
        form += "v&\r\n";
    writeFile(folder / "many.txt", form);
    Launch launch("many.txt", folder, tmp);
    ASSERT_TRUE(launch.started);
    const ShownBox box = dismissBox("decodeandaccomodatedata");
    ASSERT_NE(box.window, nullptr) << "no message from the parser";
    EXPECT_EQ(box.text, "too many variables: at most 32767 can be cooked at once");
    EXPECT_EQ(box.owner, nullptr) << "the parser's messages have no owner";
    EXPECT_TRUE(box.icon);
    start(launch);
    EXPECT_EQ(text(IDC_SOURCE).size(), form.size()) << "the loaded text stays";
    EXPECT_EQ(text(IDC_RESULT), "");
    EXPECT_TRUE(enabled(IDC_COOK)) << "Cook stays enabled after a failed parse";
    EXPECT_FALSE(enabled(IDC_SAVE) || enabled(IDC_PRINT));
    activateAfterBox();
    EXPECT_TRUE(focusOn(IDC_COOK)) << "a load from a path moves the focus to Cook";
    EXPECT_TRUE(scratchFiles(tmp).empty());
    exitWith(launch);
}

// A load leaves Save and Print as they were, also when the parser then refuses
// the text: here they stand enabled after a cook of nothing, with the result
// box empty. The text is one long line, which the source box takes in pieces,
// each a change of its text that the window must not take for an edit.
TEST_F(Cook, ALoadTheParserRefusesLeavesSaveAndPrintAsTheyWere) {
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_SOURCE, "   ");
    click(IDC_COOK);
    ASSERT_EQ(text(IDC_RESULT), "");
    ASSERT_TRUE(enabled(IDC_SAVE) && enabled(IDC_PRINT));
    std::string form;
    for (int i = 0; i < 32768; ++i)
        form += "v&";
    writeFile(folder / "many.txt", form);
    Launch second("many.txt", folder, tmp);
    ASSERT_TRUE(second.started);
    const ShownBox box = dismissBox("decodeandaccomodatedata");
    ASSERT_NE(box.window, nullptr) << "no message from the parser";
    EXPECT_EQ(box.text, "too many variables: at most 32767 can be cooked at once");
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(text(IDC_SOURCE), form);
    EXPECT_EQ(text(IDC_RESULT), "");
    EXPECT_TRUE(enabled(IDC_COOK)) << "Cook stays enabled after a failed parse";
    EXPECT_TRUE(enabled(IDC_SAVE)) << "the load changed Save";
    EXPECT_TRUE(enabled(IDC_PRINT)) << "the load changed Print";
    exitWith(first);
}

// The scratch files cannot be made or written: the result box keeps its text,
// yet the buttons are set as after a cook.
TEST_F(Cook, AScratchFileThatFailsKeepsTheResultBox) {
    struct Case {
        const char* what;
        const char* message;
        void (*prepare)(const fs::path& scratchFolder);
    };
    const Case cases[] = {
        {"a temporary-files folder that does not exist",
         "Failed to open a temporary file to perform the operation!", [](const fs::path&) {}},
        {"a full disk", "Failed to write a temporary file to perform the operation!",
         [](const fs::path& scratchFolder) {
             // Every name a scratch file can take is the full device.
             fs::create_directories(scratchFolder);
             ASSERT_EQ(runUnix("cd '" + unixPathOf(scratchFolder) +
                               "' && for a in a b c d e f g h i j k l m n o p q r s t u v w x y "
                               "z; do for b in a b c d e f g h i j k l m n o p q r s t u v w "
                               "x y z; do ln -s /dev/full ./~svtmp$a$b; done; done"),
                       0);
         }},
    };
    for (const Case& failing : cases) {
        const fs::path scratchFolder = folder / failing.what;
        ASSERT_NO_FATAL_FAILURE(failing.prepare(scratchFolder)) << failing.what;
        Launch launch("", folder, scratchFolder);
        start(launch);
        paste(IDC_RESULT, "earlier");
        paste(IDC_SOURCE, "a=1");
        PostMessageA(control(IDC_COOK), BM_CLICK, 0, 0); // the message box would hold a send
        const ShownBox box = dismissBox("Cannot proceed!");
        ASSERT_NE(box.window, nullptr) << failing.what;
        EXPECT_EQ(box.text, failing.message) << failing.what;
        EXPECT_EQ(box.owner, nullptr) << failing.what;
        EXPECT_TRUE(box.icon) << failing.what;
        EXPECT_TRUE(within([&] { return !enabled(IDC_COOK); })) << failing.what;
        EXPECT_EQ(text(IDC_RESULT), "earlier") << failing.what;
        EXPECT_TRUE(enabled(IDC_SAVE) && enabled(IDC_PRINT)) << failing.what;
        activateAfterBox();
        EXPECT_TRUE(focusOn(IDC_RESULT)) << failing.what << ": the focus is not in the result box";
        exitWith(launch);
    }
    // The links to the full device are removed on the Unix side: Wine sees
    // each of them as the device itself.
    EXPECT_EQ(runUnix("rm -rf '" + unixPathOf(folder / cases[1].what) + "'"), 0);
}

} // namespace
