// The formatters keep the program, the sheet and the page: every script, sheet and page, before and after,
// is parsed by a real parser (acorn for ECMAScript, postcss for CSS, parse5 for HTML, run with Node from
// Debian's packages) and the trees must be the same (for a page, white space aside where it shows nothing:
// white space only text, runs of white space, white space at a block's edges, comments). The inputs are
// hard cases written here (escapes, regular expressions, templates, braces inside values and conditions),
// the shapes of page the render test draws and the corpus's scripts, sheets and pages. Without Node and
// those packages the test is skipped.
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_scan.h"
#include "source/format/js_beautifier.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace {

using testsupport::corpusPath;
using testsupport::fixturePath;

constexpr int kSlowBound = 120000;

struct Input {
    QString name;
    QString kind; // "js", "css" or "html"
    QString text;
    bool mustParse; // a case written here: it must be one the parser reads
};

QProcessEnvironment nodeEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral("/usr/share/nodejs"));
    return env;
}

// Node, when it and the parsers are installed.
QString nodeWithParsers()
{
    QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    if (node.isEmpty())
        return {};
    QProcess p;
    p.setProcessEnvironment(nodeEnvironment());
    p.start(node, {QStringLiteral("-e"), QStringLiteral("require('acorn'); require('postcss'); require('parse5');")});
    return p.waitForFinished(kSlowBound) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? node
                                                                                                        : QString();
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::vector<Input> inputs()
{
    std::vector<Input> in;
    // Pages, formatted by Tidy HTML with the sheets beside them: the shapes of the render test and the corpus's.
    for (const char *name : {"pre-wrap-listing.html", "icons.html", "inline-ends.html", "misnested.html"}) {
        const QString path = fixturePath(QStringLiteral("format/") + QLatin1String(name));
        in.push_back({path, QStringLiteral("html"), readText(path), true});
    }
    const char *const scripts[] = {
        "var A\\u{42}C = 1; b = a.\\u{62}; o = {\\u{61}: 1}; \\u0061b = 2;",
        "x = a / b / c; r = /[/]}{/g.test(s) ? /a\\/b/ : (1) / 2; if (x) /re/.exec(y);",
        "t = `a ${ {b: `c ${d}`}.b } e {;}`; u = tag`x${y}z`;",
        "s = '</script' + \"</style>\"; // </script\n/* { */ f();",
        "a\n++b\nreturn_\n(function () { return\n1 })();",
        "label: for (;;) { break label; } x = {get a() { return 1 }, set a(v) {}, [k]: 2, ...r};",
        "class C { static { init(); } #p = 1; get #q() { return this.#p } m() { return a?.[b]?.(c) ?? d } }",
        "const f = async (a, {b, c} = {}) => ({a, b}); n = 1_000_000n; x ||= y &&= z ?"
        "?= w;",
        "if (a) b(); else if (c) { d() } else e()\ndo x(); while (y)\nswitch (k) { case 1: { f() } default: g() }",
        "<!-- hide\nf();\n// -->",
    };
    int k = 0;
    for (const char *s : scripts)
        in.push_back({QStringLiteral("script case %1").arg(++k), QStringLiteral("js"), QString::fromUtf8(s), true});
    const char *const sheets[] = {
        ".\\31  a { color: red } .\\31 b{color:blue} .a\\{b { c: d } #\\30 x{y:z}",
        ":root { --bracket-block: {1, 2, 3}; --x: [a{b}]; --y:(;); color: red }",
        "@supports (--a: {b}) and (display: grid) { p[title=\"{\"] { c: d } a[x='}'] { e: f } }",
        "@media screen and (min-width: 10px) { @media print { p { x: 1 } } } q{y:2}",
        "a::before { content: \"x;  {y}\"; background: url(data:image/png;base64,AA{}==) no-repeat !important }",
        "/* a { */ p { c: d } :is(.a, .b) > li ~ span + em { margin : 0  auto }",
    };
    k = 0;
    for (const char *s : sheets)
        in.push_back({QStringLiteral("sheet case %1").arg(++k), QStringLiteral("css"), QString::fromUtf8(s), true});

    in.push_back({QStringLiteral("rustdoc-scripts.js"), QStringLiteral("js"),
                  readText(corpusPath(QStringLiteral("rustdoc-scripts.js"))), false});
    in.push_back({QStringLiteral("rustdoc.css"), QStringLiteral("css"),
                  readText(corpusPath(QStringLiteral("rustdoc.css"))), false});
    // The corpus pages' own sheets and scripts: their files, and their inline script and style elements.
    QDirIterator it(corpusPath(QStringLiteral("pages")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".css"))) {
            in.push_back({file, QStringLiteral("css"), readText(file), false});
        } else if (file.endsWith(QLatin1String(".js")) && !file.endsWith(QLatin1String("jquery.js"))) {
            in.push_back({file, QStringLiteral("js"), readText(file), false});
        } else if (file.endsWith(QLatin1String(".html")) || file.endsWith(QLatin1String(".htm"))) {
            const QString page = readText(file);
            in.push_back({file, QStringLiteral("html"), page, false});
            for (const RawElement &e : findRawElements(page)) {
                if (!e.closed || (e.kind != RawKind::Script && e.kind != RawKind::Style))
                    continue;
                const QString startTag = page.mid(e.tagStart, e.contentStart - e.tagStart);
                if (startTag.contains(QLatin1String("src="), Qt::CaseInsensitive))
                    continue;
                in.push_back({file + QStringLiteral(" at %1").arg(e.tagStart),
                              e.kind == RawKind::Script ? QStringLiteral("js") : QStringLiteral("css"),
                              page.mid(e.contentStart, e.contentEnd - e.contentStart), false});
            }
        }
    }
    return in;
}

TEST(BeautifierTrees, ScriptsAndSheetsKeepTheirParsedTree)
{
    const QString node = nodeWithParsers();
    if (node.isEmpty())
        GTEST_SKIP() << "Node with acorn, postcss and parse5 (Debian's nodejs, node-acorn, node-postcss and "
                        "node-parse5) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Input> in = inputs();
    QByteArray list;
    int n = 0;
    for (const Input &i : in) {
        const QString before = dir.filePath(QStringLiteral("%1-before").arg(n));
        const QString after = dir.filePath(QStringLiteral("%1-after").arg(n));
        ++n;
        const QString out = i.kind == QLatin1String("js") ? BeautifyJavaScript(i.text)
            : i.kind == QLatin1String("css")              ? BeautifyCSS(i.text)
                                                          : tidyPage(i.text, i.name);
        for (const auto &[path, text] : {std::pair{before, i.text}, std::pair{after, out}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        list += (i.kind + u'|' + before + u'|' + after + u'\n').toUtf8();
    }
    QProcess p;
    p.setProcessEnvironment(nodeEnvironment());
    p.start(node, {fixturePath(QStringLiteral("format/same_tree.js"))});
    ASSERT_TRUE(p.waitForStarted(kSlowBound));
    p.write(list);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(kSlowBound));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList answers = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(answers.size(), qsizetype(in.size()));
    int same = 0;
    for (size_t k = 0; k < in.size(); ++k) {
        const QString &a = answers[qsizetype(k)];
        if (a == QLatin1String("same"))
            ++same;
        EXPECT_FALSE(a.startsWith(QLatin1String("differs")))
            << in[k].name.toStdString() << " has another tree after formatting: " << a.toStdString();
        if (in[k].mustParse) {
            EXPECT_EQ(a, QLatin1String("same")) << in[k].name.toStdString();
        }
    }
    std::cout << "[ figure   ] " << same << " of " << in.size()
              << " scripts, sheets and pages parsed to the same tree\n";
    EXPECT_GT(same, 20) << "too few inputs were judged";
}

} // namespace
