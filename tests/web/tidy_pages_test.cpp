// HTML Tidy on real pages keeps every element the page uses: as a browser parses the page before and after,
// the set of element names, the text of every summary and the text of every element with an id are the
// same (white space aside). Custom elements stay, summaries keep their headings and sections.
#include "document/document_file.h"
#include "platform/web_view.h"
#include "source/format/tidy_wrapper.h"
#include "support/test_support.h"
#include "visual/visual_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::ScopedPrompts;

// The entries of the two parses that differ, one line each.
QStringList differences(const QJsonObject &before, const QJsonObject &after)
{
    QStringList out;
    QStringList names, namesAfter;
    for (const QJsonValue &v : before.value(QStringLiteral("names")).toArray())
        names << v.toString();
    for (const QJsonValue &v : after.value(QStringLiteral("names")).toArray())
        namesAfter << v.toString();
    for (const QString &n : names)
        if (!namesAfter.contains(n))
            out << QStringLiteral("element lost: ") + n;
    for (const QString &n : namesAfter)
        if (!names.contains(n))
            out << QStringLiteral("element added: ") + n;
    const QJsonArray s = before.value(QStringLiteral("summaries")).toArray();
    const QJsonArray t = after.value(QStringLiteral("summaries")).toArray();
    for (qsizetype i = 0; i < std::max(s.size(), t.size()); ++i)
        if (s.at(i) != t.at(i))
            out << QStringLiteral("summary %1: %2 -> %3").arg(i).arg(s.at(i).toString(), t.at(i).toString());
    const QJsonObject ids = before.value(QStringLiteral("ids")).toObject();
    const QJsonObject idsAfter = after.value(QStringLiteral("ids")).toObject();
    for (const QString &id : ids.keys())
        if (ids.value(id) != idsAfter.value(id))
            out << QStringLiteral("#%1: %2 -> %3")
                       .arg(id, ids.value(id).toString().left(200), idsAfter.value(id).toString().left(200));
    for (const QString &id : idsAfter.keys())
        if (!ids.contains(id))
            out << QStringLiteral("id added: ") + id;
    return out;
}

class TidyPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.loadText(QStringLiteral("<html><body></body></html>"));
        ASSERT_TRUE(view.waitForLoad());
    }

    // What the browser makes of a page: its element names, the text of its summaries and of its elements
    // with an id (white space removed).
    QJsonObject parsed(const QString &html)
    {
        const ScriptReply reply = view.evaluate(
            QStringLiteral(
                "var doc = new DOMParser().parseFromString('%1', 'text/html');"
                "function text(e) { return e.textContent.replace(/\\s+/g, ''); }"
                "var names = {}, summaries = [], ids = {};"
                "doc.querySelectorAll('*').forEach(function(e) { names[e.localName] = true; });"
                "doc.querySelectorAll('summary').forEach(function(e) { summaries.push(text(e)); });"
                "doc.querySelectorAll('[id]').forEach(function(e) { ids[e.id] = (ids[e.id] || '') + '|' + text(e); });"
                "return JSON.stringify({names: Object.keys(names).sort(), summaries: summaries, ids: ids});")
                .arg(EscapeForJavaScript(html)),
            600000);
        EXPECT_TRUE(reply.answered()) << reply.text.toStdString();
        return QJsonDocument::fromJson(reply.text.toUtf8()).object();
    }

    ScopedPrompts prompts;
    WebView view;
};

TEST_F(TidyPagesTest, TidyKeepsEveryElementAndTheTextOfSummariesAndIds)
{
    const struct {
        QString path;
        int summaries; // how many the page has: the comparison must have something to compare
    } pages[] = {
        {testsupport::fixturePath(QStringLiteral("tidy/api-page.html")), 3},
        {testsupport::fixturePath(QStringLiteral("tidy/latin1-page.html")), 0},
        {testsupport::corpusPath(QStringLiteral("rust-book-print.html")), 0},
        {testsupport::corpusPath(QStringLiteral("legacy-html4.html")), 0},
        {testsupport::corpusPath(QStringLiteral("legacy-xhtml-latin1.html")), 0},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.path.toStdString());
        DocumentFile::Encoding encoding;
        const QString text = DocumentFile::decode(testsupport::readBytes(page.path), &encoding);
        const HtmlTidyResult tidy = runHtmlTidy(text, encoding);
        ASSERT_FALSE(tidy.output.isEmpty());
        EXPECT_NE(tidy.output, text) << "Tidy did its work";
        const QJsonObject before = parsed(text);
        const QJsonObject after = parsed(tidy.output);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(before.value(QStringLiteral("summaries")).toArray().size(), page.summaries);
        EXPECT_EQ(differences(before, after), QStringList());
        EXPECT_FALSE(tidy.report.contains(QStringLiteral("is not recognized"))) << tidy.report.toStdString();
    }
}

} // namespace
