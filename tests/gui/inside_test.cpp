// The check box "Look inside values" of the real window, ticked and cleared
// with real clicks and keys: the listing of what the values hold, exactly as
// sorvane-cook --inside --crlf prints it, or the plain one; the TAB record
// and Save take what the box shows. Also the screenshot with it ticked.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

namespace {

// An OAuth redirect: a token, a redirect with a query of its own, and JSON
// encoded twice.
const char oauthRedirect[] =
    "https://app.example/cb#id_token=eyJhbGciOiJSUzI1NiIsImtpZCI6ImsxIn0."
    "eyJzdWIiOiIyNDgyODk3NjEwMDEiLCJlbWFpbCI6ImphbmVAZXhhbXBsZS5vcmciLCJleHAiOjE3NjcyMjU2MDB9."
    "c2lnbmF0dXJl&state=af0ifjsldkj&redirect=https%3A%2F%2Fshop.example%2Fcart%3Fitem%3D42%26qty%"
    "3D2&data=%257B%2522a%2522%253A1%257D";

class InsideValues : public SorvaneTest {
  protected:
    bool ticked() const {
        return SendMessageA(control(IDC_INSIDE), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // A real click on the check box, through the X server.
    ::testing::AssertionResult clickCheckBox() const {
        return xdotoolOn("^Sorvane$", clickAt(centreOf(control(IDC_INSIDE))));
    }
    // The TAB record of the latest cook; a text that says so when there is
    // not exactly one scratch file.
    std::string record() const {
        const auto files = scratchFiles(tmp);
        if (files.size() != 1)
            return "not one TAB scratch file";
        return readFile(tmp / files[0]);
    }
};

TEST_F(InsideValues, TickedItShowsWhatTheValuesHoldClearedThePlainListing) {
    const fs::path form = folder / "redirect.txt";
    writeFile(form, oauthRedirect);
    const std::string plain = cookedByTool(form);
    const std::string inside = cookedByTool(form, "--inside");
    ASSERT_NE(inside.find("    | JWT payload (signature of 9 bytes, not checked)\r\n"),
              std::string::npos)
        << inside;

    Launch launch("", folder, tmp);
    start(launch);
    EXPECT_EQ(text(IDC_INSIDE), "&Look inside values");
    EXPECT_FALSE(ticked()) << "off at first";
    EXPECT_TRUE(enabled(IDC_INSIDE));

    // With no source there is nothing to cook again.
    ASSERT_TRUE(clickCheckBox());
    ASSERT_TRUE(within([&] { return ticked(); })) << "the click did not tick it";
    EXPECT_EQ(text(IDC_RESULT), "");
    EXPECT_TRUE(scratchFiles(tmp).empty());
    ASSERT_TRUE(clickCheckBox());
    ASSERT_TRUE(within([&] { return !ticked(); })) << "the click did not clear it";

    paste(IDC_SOURCE, oauthRedirect);
    click(IDC_COOK);
    EXPECT_EQ(text(IDC_RESULT), plain);
    const std::string plainRecord = record();

    // Ticked: cooked again at once, the box keeping the keyboard.
    ASSERT_TRUE(clickCheckBox());
    ASSERT_TRUE(within([&] { return text(IDC_RESULT) == inside; }))
        << "the result box: " << text(IDC_RESULT);
    EXPECT_TRUE(ticked());
    EXPECT_TRUE(focusOn(IDC_INSIDE));
    EXPECT_EQ(record(), plainRecord) << "the record holds the first layer only";
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_TRUE(enabled(IDC_SAVE));

    // The screenshot, for people to look at: the window with the box ticked.
    const std::string shot = unixOutputFolder + "/main-window-inside.png";
    EXPECT_TRUE(takeScreenshot(window, shot)) << "no screenshot " << shot;

    const fs::path saved = folder / "saved.txt";
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(readFile(saved), inside) << "Save of the ticked listing";

    // Cleared with its mnemonic: the plain listing again.
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key alt+l"));
    ASSERT_TRUE(within([&] { return text(IDC_RESULT) == plain; }))
        << "the result box: " << text(IDC_RESULT);
    EXPECT_FALSE(ticked());
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(readFile(saved), plain) << "Save of the cleared listing";

    // A source that is cooked while it stands ticked.
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key alt+l"));
    ASSERT_TRUE(within([&] { return ticked() && text(IDC_RESULT) == inside; }));
    replace(IDC_SOURCE, "data=%257B%2522b%2522%253A2%257D");
    click(IDC_COOK);
    EXPECT_EQ(text(IDC_RESULT),
              "data:  %7B%22b%22%3A2%7D\r\n    | encoded again\r\n"
              "    |     {\"b\":2}\r\n    |     | JSON\r\n    |     |     b:  2\r\n");
    exitWith(launch);
}

} // namespace
