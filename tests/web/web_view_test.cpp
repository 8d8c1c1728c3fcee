#include "platform/web_view.h"
#include "support/test_support.h"
#include "visual/visual_scripts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::ScopedPrompts;

class WebViewTest : public ::testing::Test {
protected:
    void load(const QString &html, const QString &base = QString())
    {
        view.loadText(html, base);
        ASSERT_TRUE(view.waitForLoad());
    }
    ScopedPrompts prompts;
    WebView view;
};

TEST_F(WebViewTest, AnswerExceptionNullAndUndefinedAreToldApart)
{
    load(QStringLiteral("<html><body><p id='x'>Café</p></body></html>"));
    struct Case {
        const char *script;
        ScriptReply::Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {"return document.getElementById('x').textContent;", ScriptReply::Kind::Value, "Café"},
        {"return '';", ScriptReply::Kind::Value, ""},
        {"return 42;", ScriptReply::Kind::Value, "42"},
        {"return false;", ScriptReply::Kind::Value, "false"},
        {"return null;", ScriptReply::Kind::Null, ""},
        {"var a = 1;", ScriptReply::Kind::Undefined, ""},
        {"throw new Error('bad');", ScriptReply::Kind::Error, "Error: bad"},
        {"return nosuchname.length;", ScriptReply::Kind::Error, nullptr},
    };
    for (const Case &c : cases) {
        const ScriptReply r = view.evaluate(QString::fromUtf8(c.script));
        EXPECT_EQ(r.kind, c.kind) << c.script;
        if (c.text) {
            EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.script;
        }
    }
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '';")), std::optional<QString>(QString()));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("throw 1;")), std::nullopt);
}

TEST_F(WebViewTest, ScriptsLeaveNoGlobalsAndSurviveTheDocumentsOwn)
{
    // The document declares names a program script might use.
    load(QStringLiteral("<html><body><script>let range = 'doc'; function helper(){ return 'doc'; }</script>"
                        "<p>x</p></body></html>"));
    view.runScript(QStringLiteral("var range = 1; function helper(){ return 'program'; }"));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("let range = 5; return String(range);")),
              std::optional<QString>(QStringLiteral("5")));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return range + helper();")),
              std::optional<QString>(QStringLiteral("docdoc")));
}

TEST_F(WebViewTest, TheScriptEscaperCarriesAnyTextIntoAScript)
{
    load(QStringLiteral("<html><body></body></html>"));
    const QString nasty = QStringLiteral("a\"b'c\\d\r\ne</script><!-- \u2028\u2029 é😀 ${x} \x01");
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '") + EscapeForJavaScript(nasty) + QStringLiteral("';")),
              std::optional<QString>(nasty));
    // A tab becomes one blank.
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '") + EscapeForJavaScript(QStringLiteral("a\tb")) + QStringLiteral("';")),
              std::optional<QString>(QStringLiteral("a b")));
}

TEST_F(WebViewTest, LargeTextLoadsThroughAFileInTheBaseFolder)
{
    QTemporaryDir dir;
    QString html = QStringLiteral("<html><body><p id='first'>é start</p>");
    const QString para = QStringLiteral("<p>") + QString(100, QLatin1Char('x')) + QStringLiteral("</p>\n");
    while (html.size() < 3 * 1024 * 1024)
        html += para;
    html += QStringLiteral("<p id='last'>end 😀</p></body></html>");

    load(html, dir.path());
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('first').textContent + '|' + "
                                                 "document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("é start|end 😀")));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // A new file, readable by its owner only unless the caller gives the document's own bits.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(files.first())).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The next load removes the page file again.
    load(QStringLiteral("<p>small</p>"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Without a base folder it goes to a private folder.
    load(html);
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("end 😀")));
}

TEST_F(WebViewTest, PageDialogsGoThroughPrompts)
{
    load(QStringLiteral("<html><body></body></html>"));
    prompts->expect(QStringLiteral("pageConfirm"), true).expect(QStringLiteral("pagePrompt"), QStringLiteral("typed"));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return confirm('sure?') + ':' + prompt('name', 'def');")),
              std::optional<QString>(QStringLiteral("true:typed")));
    ASSERT_EQ(prompts->shown().size(), 2);
    EXPECT_EQ(prompts->shown().at(0).text, QStringLiteral("sure?"));
}

TEST_F(WebViewTest, AnUnexpectedPromptFailsTheTest)
{
    load(QStringLiteral("<html><body></body></html>"));
    EXPECT_NONFATAL_FAILURE(view.evaluateScript(QStringLiteral("alert('surprise'); return 1;")),
                            "Unexpected prompt: pageAlert: surprise");
}

TEST_F(WebViewTest, AFailedLoadGivesNoAnswer)
{
    view.loadFile(QStringLiteral("/nonexistent/folder/page.html"));
    EXPECT_FALSE(view.waitForLoad());
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.body ? document.body.innerHTML : '';")),
              std::nullopt);
}

} // namespace
