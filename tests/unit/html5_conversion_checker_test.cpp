// The HTML5 conversion makes no page worse for an HTML5 checker: the corpus's real pages and the
// conversion's fixtures are checked by the Nu Html Checker (vnu.jar, run with Java) before and after the
// conversion, all in one run, and no converted page has an error its original did not have. An error is
// told by its message without its place (the message names the elements, attributes and values it is
// about); a message the converted page has more often than the original counts as new too. The totals
// before and after are printed. Without Java or the checker (scripts/setup.sh installs both for the
// tests) the test is skipped.
#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

using testsupport::corpusPath;
using testsupport::fixturePath;

constexpr int kSlowBound = 600000; // bounds a stalled checker only

// Error messages of one file: message -> how often.
using Errors = std::map<QString, int>;

struct Checked {
    bool fixture;   // one of the conversion's fixtures, else a page of the corpus
    QString name;   // as the report names it
    QString text;   // the original's text
    QString before; // the original, as it is on disk
    QString after;  // the converted page, as Save writes it
};

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The bytes Save writes for the converted text of a page read from bytes: in the page's encoding, or, where
// the page now declares UTF-8 over Windows-1252 bytes, the whole page as UTF-8 (what the user is offered).
QByteArray savedBytes(const QString &text, const DocumentFile::Content &page)
{
    const DocumentFile::Reading was{page.bytes, page.encoding};
    DocumentFile::SavePlan plan = DocumentFile::planSave(text, {}, was);
    if (plan.declaresUtf8)
        plan = DocumentFile::planSave(text, {}, was, DocumentFile::Conversion::ToUtf8);
    return plan.bytes;
}

// Runs the checker once over files; every file's errors by its absolute path. Empty with *failure set when
// the checker did not answer.
std::map<QString, Errors> check(const QString &java, const QStringList &files, QString *failure)
{
    QProcess p;
    p.start(java,
            QStringList{QStringLiteral("-jar"), QStringLiteral(ZOVEZUR_HTML_CHECKER), QStringLiteral("--format"),
                        QStringLiteral("json"), QStringLiteral("--stdout"), QStringLiteral("--exit-zero-always"),
                        QStringLiteral("--errors-only"), QStringLiteral("--no-langdetect"),
                        QStringLiteral("--no-stream")}
                + files);
    if (!p.waitForFinished(kSlowBound) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        *failure = QStringLiteral("the checker failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument answer = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
    if (parse.error != QJsonParseError::NoError || !answer.object().value(QLatin1String("messages")).isArray()) {
        *failure = QStringLiteral("the checker's answer is not its JSON: ") + parse.errorString();
        return {};
    }
    std::map<QString, Errors> errors;
    for (const QString &file : files)
        errors[file]; // a file without errors is in the answer too
    for (const QJsonValue &v : answer.object().value(QLatin1String("messages")).toArray()) {
        const QJsonObject m = v.toObject();
        const QString type = m.value(QLatin1String("type")).toString();
        if (type == QLatin1String("non-document-error")) {
            // A file it could not read, or a fault of its own: its errors are not known.
            *failure = QStringLiteral("the checker could not check: ") + m.value(QLatin1String("message")).toString();
            return {};
        }
        if (type != QLatin1String("error"))
            continue;
        const QString file = QUrl(m.value(QLatin1String("url")).toString()).toLocalFile();
        ++errors[file][m.value(QLatin1String("message")).toString()];
    }
    return errors;
}

int total(const Errors &errors)
{
    int n = 0;
    for (const auto &[message, count] : errors)
        n += count;
    return n;
}

// The original's message as it reads of the converted page where the conversion renamed the element it names.
QString renamed(QString message)
{
    static const std::pair<const char *, const char *> kRenamed[] = {
        {"font", "span"}, {"center", "div"}, {"b", "strong"}, {"i", "em"},      {"u", "span"},
        {"big", "span"},  {"tt", "code"},    {"s", "del"},    {"strike", "del"}};
    for (const auto &[from, to] : kRenamed)
        message.replace(QStringLiteral("\u201c%1\u201d").arg(QLatin1String(from)),
                        QStringLiteral("\u201c%1\u201d").arg(QLatin1String(to)));
    return message;
}

// Whether the original page's checker left the attribute error unsaid: the original had the attribute on
// such an element, written there, and an element out of place around it made the checker pass over the
// elements in it. The conversion keeps the attributes it does not convert as written.
bool passedOver(const QString &message, const Errors &before, const QString &originalText)
{
    static const QRegularExpression attribute(
        QStringLiteral("^Attribute \u201c([^\u201d]+)\u201d not allowed on element \u201c([^\u201d]+)\u201d"));
    const QRegularExpressionMatch m = attribute.match(message);
    if (!m.hasMatch())
        return false;
    const bool suppressed = std::any_of(before.begin(), before.end(), [](const auto &e) {
        return e.first.contains(QLatin1String("(Suppressing further errors from this subtree.)"));
    });
    const QRegularExpression written(
        QStringLiteral("<%1\\b[^>]*\\s%2\\s*=")
            .arg(QRegularExpression::escape(m.captured(2)), QRegularExpression::escape(m.captured(1))),
        QRegularExpression::CaseInsensitiveOption);
    return suppressed && written.match(originalText).hasMatch();
}

// The errors of after that before has not, or has fewer of: "message" (before -> after). A message of the
// original counts as it reads and as it reads of a renamed element.
QStringList newErrors(const Errors &before, const Errors &after, const QString &originalText = QString())
{
    Errors was = before;
    for (const auto &[message, count] : before)
        if (const QString r = renamed(message); r != message)
            was[r] += count;
    QStringList found;
    for (const auto &[message, count] : after) {
        const auto it = was.find(message);
        const int old = it == was.end() ? 0 : it->second;
        if (count > old && !passedOver(message, before, originalText))
            found << QStringLiteral("\"%1\" (%2 -> %3)").arg(message).arg(old).arg(count);
    }
    return found;
}

TEST(ConversionChecker, ConvertedPagesHaveNoErrorTheirOriginalsHadNot)
{
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    if (java.isEmpty() || !QFileInfo::exists(QStringLiteral(ZOVEZUR_HTML_CHECKER)))
        GTEST_SKIP() << "Java (Debian's default-jre-headless) or the Nu Html Checker (npm's vnu-jar, at "
                     << ZOVEZUR_HTML_CHECKER << ") is not installed: scripts/setup.sh installs both";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The pages: the corpus's legacy pages and its real pages of Debian's documentation packages, and the
    // conversion's fixtures, each converted where it lies, so that the style sheets it links to are read.
    QStringList pages{corpusPath(QStringLiteral("legacy-html4.html")),
                      corpusPath(QStringLiteral("legacy-xhtml-latin1.html"))};
    QDirIterator corpus(corpusPath(QStringLiteral("pages")), {QStringLiteral("*.html"), QStringLiteral("*.htm")},
                        QDir::Files, QDirIterator::Subdirectories);
    while (corpus.hasNext())
        pages << corpus.next();
    for (const QFileInfo &f : QDir(fixturePath(QStringLiteral("conversion"))).entryInfoList({QStringLiteral("*.html")}))
        pages << f.filePath();
    ASSERT_GT(pages.size(), 30);

    std::vector<Checked> checked;
    QStringList files;
    for (const QString &path : pages) {
        const DocumentFile::Content page = DocumentFile::read(path);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page.text, log, QFileInfo(path).path());
        ASSERT_FALSE(converted.error) << path.toStdString();
        // Under a folder of its own each, by the page's own file name (the checker reads the name's ending).
        const QString folder = dir.filePath(QString::number(checked.size()));
        const Checked c{path.startsWith(fixturePath(QStringLiteral("conversion"))), QFileInfo(path).fileName(),
                        page.text, folder + QStringLiteral("/before/") + QFileInfo(path).fileName(),
                        folder + QStringLiteral("/after/") + QFileInfo(path).fileName()};
        ASSERT_TRUE(writeBytes(c.before, page.bytes));
        const QByteArray after = savedBytes(converted.text, page);
        ASSERT_FALSE(after.isEmpty()) << path.toStdString();
        ASSERT_TRUE(writeBytes(c.after, after));
        checked.push_back(c);
        files << c.before << c.after;
    }
    // The comparison is not blind: a page that gains a style element in a paragraph has a new error.
    const QString control = dir.filePath(QStringLiteral("control"));
    {
        const QByteArray page = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>A</title>"
                                "</head><body><p>Text</p></body></html>";
        ASSERT_TRUE(writeBytes(control + QStringLiteral("/before.html"), page));
        QByteArray worse = page;
        worse.replace("<p>Text", "<p>Text<style>p { color: red }</style>");
        ASSERT_TRUE(writeBytes(control + QStringLiteral("/after.html"), worse));
        files << control + QStringLiteral("/before.html") << control + QStringLiteral("/after.html");
    }

    QString failure;
    const std::map<QString, Errors> errors = check(java, files, &failure);
    ASSERT_FALSE(errors.empty()) << failure.toStdString();
    ASSERT_EQ(errors.size(), size_t(files.size())) << "the checker named files it was not given";
    EXPECT_FALSE(newErrors(errors.at(control + QStringLiteral("/before.html")),
                           errors.at(control + QStringLiteral("/after.html")))
                     .isEmpty())
        << "the checker saw nothing wrong with a style element in a paragraph";

    int before[2] = {}; // the corpus's pages, the fixtures
    int after[2] = {};
    int count[2] = {};
    for (const Checked &c : checked) {
        const Errors &was = errors.at(c.before);
        const Errors &is = errors.at(c.after);
        before[c.fixture] += total(was);
        after[c.fixture] += total(is);
        ++count[c.fixture];
        std::cout << "[ checker  ] " << c.name.toStdString() << ": " << total(was) << " errors before, " << total(is)
                  << " after\n";
        const QStringList added = newErrors(was, is, c.text);
        EXPECT_TRUE(added.isEmpty()) << c.name.toStdString() << " has errors its original had not: "
                                     << added.join(QStringLiteral("; ")).toStdString();
    }
    for (const bool fixtures : {false, true})
        std::cout << "[ checker  ] " << count[fixtures] << (fixtures ? " fixtures: " : " pages of the corpus: ")
                  << before[fixtures] << " errors before the conversion, " << after[fixtures] << " after\n";
    // The originals are legacy pages (obsolete elements, attributes and document types): a checker that found
    // nothing in them did not read them, and the conversion takes many of those errors away.
    for (const bool fixtures : {false, true}) {
        EXPECT_GT(before[fixtures], 0);
        EXPECT_LT(after[fixtures], before[fixtures]);
    }
}

} // namespace
