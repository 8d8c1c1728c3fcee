// Edits over a selection from one block into another on the WYSIWYG tab hold their properties on the
// corpus's real pages and the fixtures: each try picks a selection from its seed (a text of a block, a cell,
// an item, a heading, a link or code into a text of another block a few blocks on), gives one command over
// it as the user gives it (Delete, Return, typing, a paste of two lines, or a cut pasted back at once) and
// saves: the saved file holds the properties of tests/support/selection_properties.h, Undo gives the
// original byte for byte and Redo by either key (Ctrl+Shift+Z, Ctrl+Y) the command's file.
//
// CI runs a fixed set of seeds (the first 250). SELECTION_PROPERTIES_TRIES sets how many seeds run (10000 for
// a long run by hand), SELECTION_PROPERTIES_FIRST_SEED the first (1), SELECTION_PROPERTIES_PAGE a part of the
// name of the one page to try, SELECTION_PROPERTIES_LIST a file of tries ("seed page" a line),
// SELECTION_PROPERTIES_VERBOSE a line for each try, SELECTION_PROPERTIES_DUMP a folder that takes the original
// and the file the command wrote (for a cut pasted back, the cut's when that failed) of each failing try. A seed picks its page (plannedSeeds), its command (the seed
// modulo 5) and its selection on the page; each failure prints its seed, page, selection and command, and the run
// ends with the counts of tries that held, for each command.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/legacy_pages.h"
#include "support/page_folders.h"
#include "support/saved_source.h"
#include "support/selection_properties.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

using testsupport::SelectionEdit;

// Stands in when SELECTION_PROPERTIES_TRIES is unset, zero, negative or no number. The command is
// the seed modulo 5, so 250 seeds in a row plan 50 tries for each of the five commands.
constexpr int kCiTries = 250;

// A page to try: a file of the corpus (its package's folder copied with it) or a fixture.
struct TriedPage {
    // The name does more than label reports: score() hashes it, so a renamed page gets other
    // seeds, and the rows of HoldForTheShapesFound find their page by the whole name.
    QString name;   // as reported
    // Empty means that the page is copied alone; openTried chooses its way of copying by this.
    QString folder; // copied whole, when the page needs what is beside it
    // With an empty folder this is the full path to copy from. With a folder it is joined to the
    // copy's path, so it must be relative, as "html/templates.html" is.
    QString file;   // the page, relative to the folder (or a file copied alone)
};

// Builds the list anew at each call. plannedSeeds answers by position in this list, so a plan must
// be used with the very list it was made from.
std::vector<TriedPage> triedPages()
{
    std::vector<TriedPage> pages;
    for (const char *fixtures : {"properties", "joins", "selection", "undo", "typing"}) {
        const QString folder = testsupport::fixturePath(QString::fromLatin1(fixtures));
        // Sorting by name gives the same order on any file system. A fixture added to one of these
        // folders is tried without any change here, and takes its share of the seeds.
        for (const QString &file : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
            pages.push_back(
                {QString::fromLatin1(fixtures) + QLatin1Char('/') + file, QString(), QDir(folder).filePath(file)});
    }
    for (const char *file : {"legacy-html4.html", "legacy-xhtml-latin1.html", "rust-book-print.html"})
        pages.push_back({QString::fromLatin1(file), QString(), testsupport::corpusPath(QString::fromLatin1(file))});
    std::vector<testsupport::CorpusPage> corpus(std::begin(testsupport::kLegacyPages),
                                                std::end(testsupport::kLegacyPages));
    // A null text marks a page with no copy of its own in the corpus, so the loop below keeps
    // these two.
    corpus.push_back({"libjsoncpp-doc", "writer_8h_source.html", nullptr});
    corpus.push_back({"python-jinja2-doc", "html/templates.html", nullptr});
    for (const testsupport::CorpusPage &p : corpus) {
        if (p.text)
            continue; // the corpus's own copy is tried above
        // For libjsoncpp-doc this gives the name "libjsoncpp-doc/writer_8h_source.html", the
        // folder "pages/libjsoncpp-doc" of the corpus and the file "writer_8h_source.html" in it.
        pages.push_back({QString::fromLatin1(p.package) + QLatin1Char('/') + QString::fromLatin1(p.page),
                         testsupport::corpusPath(QStringLiteral("pages/") + QString::fromLatin1(p.package)),
                         QString::fromLatin1(p.page)});
    }
    return pages;
}

// Reads a positive number from the environment. Unset, unreadable, zero and negative values give
// the fallback, so SELECTION_PROPERTIES_TRIES=0 runs the fixed set and not an empty one.
int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// The seeds each page is tried with. A seed goes to the page whose name scores highest with it, so that a
// page added to the list takes a share of the seeds and leaves the others where they were; a page named by
// SELECTION_PROPERTIES_PAGE takes them all; a file named by SELECTION_PROPERTIES_LIST gives the tries itself, a
// line "seed page" each.
quint32 score(const QString &name, quint32 seed)
{
    // An FNV-1a hash over the name and then the seed, in unsigned arithmetic that wraps at 32
    // bits. It is written out here because the plan must come out the same on each run and
    // machine; a change to it moves the seeds to other pages, and a seed noted from an earlier
    // failure would need its page named to be tried again.
    quint32 h = 2166136261u;
    // A character goes in as its whole UTF-16 unit, not byte by byte.
    for (const QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    // The seed's four bytes go in from the lowest up: seed 258 (0x0102) goes in as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        h = (h ^ ((seed >> (8 * i)) & 0xffu)) * 16777619u;
    return h;
}

// Answers one list of seeds for each page, at the page's own position in pages; a page that got
// none has an empty list. The list file comes first: when it is given, the first seed, the count
// and the page name from the environment are not read.
std::vector<std::vector<quint32>> plannedSeeds(const std::vector<TriedPage> &pages)
{
    std::vector<std::vector<quint32>> plan(pages.size());
    const QString list = qEnvironmentVariable("SELECTION_PROPERTIES_LIST");
    if (!list.isEmpty()) {
        const QString text = QString::fromUtf8(testsupport::readBytes(list));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Everything after the first space is the page's name, so a name may hold spaces;
            // trimming drops a carriage return left at the line's end.
            const QString page = line.section(QLatin1Char(' '), 1).trimmed();
            const auto at =
                std::find_if(pages.begin(), pages.end(), [&](const TriedPage &p) { return p.name == page; });
            // A name that is not in the list fails the test, but the file's other lines are still
            // planned. The check below is needed as well, since EXPECT goes on and the end
            // iterator has no position in the plan.
            EXPECT_NE(at, pages.end()) << line.toStdString();
            if (at != pages.end())
                plan[std::size_t(at - pages.begin())].push_back(line.section(QLatin1Char(' '), 0, 0).toUInt());
        }
        return plan;
    }
    const quint32 first = quint32(environmentNumber("SELECTION_PROPERTIES_FIRST_SEED", 1));
    const quint32 count = quint32(environmentNumber("SELECTION_PROPERTIES_TRIES", kCiTries));
    const QString only = qEnvironmentVariable("SELECTION_PROPERTIES_PAGE");
    // Compares the distance from first and not the seed itself: first 5 and count 3 give 5, 6 and
    // 7, and stop at 8, where the distance is 3.
    for (quint32 seed = first; seed - first < count; ++seed) {
        // The search for the highest score starts at the first page and moves on a strictly higher
        // score, so of two equal scores the earlier page keeps the seed.
        std::size_t best = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // Every page whose name contains the text gets the whole run of seeds, so a part that
            // fits several pages, such as "joins/", tries the run on each of them. Scores play no
            // part then, which is why best is used further down when no page was named.
            if (!only.isEmpty() && pages[p].name.contains(only))
                plan[p].push_back(seed);
            else if (only.isEmpty() && score(pages[p].name, seed) > score(pages[best].name, seed))
                best = p;
        }
        if (only.isEmpty())
            plan[best].push_back(seed);
    }
    return plan;
}

// One try's outcome, for the report.
struct Outcome {
    // Empty when the try held. It is also empty when no selection was made, so shape has to be
    // looked at first.
    QStringList failures;
    // What the selection goes from and into, with the helper call that places it again on a second
    // line. Empty tells the run to count the try as skipped.
    QString shape;
};

// Holds one opened page and what its tries are measured against. openTried sets the original
// source, and showFresh the digest of the page as first shown; tryEdit then gives a command and
// compares digests for the page and source texts for the file. A try ends by undoing its command,
// so many seeds can share one opened page, and trySeed shows the page anew when something was left
// behind.
class VisualSelectionPropertiesTest : public visualtest::SavedPageTest {
protected:
    // Opens the page in a folder of its own, as the user opens a file, and shows it on the WYSIWYG tab.
    void openTried(const TriedPage &page)
    {
        // The counter gives each opening an empty folder: the first page goes into "1", the next
        // into "2". Pages with the same file name do not meet, and the corpus's own files are not
        // edited.
        const QString folder = dir.filePath(QString::number(++opened));
        QString path;
        if (page.folder.isEmpty()) {
            // ASSERT leaves openTried alone and not the test, so a caller has to look at
            // HasFatalFailure() before it uses the page.
            ASSERT_TRUE(QDir().mkpath(folder));
            path = QDir(folder).filePath(QFileInfo(page.file).fileName());
            ASSERT_TRUE(QFile::copy(page.file, path)) << page.file.toStdString();
        } else {
            ASSERT_TRUE(testsupport::copyFolder(page.folder, folder)) << page.folder.toStdString();
            path = QDir(folder).filePath(page.file);
        }
        w = &openWindow({QStringLiteral("zovezur-html-editor"), path});
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
        // The original is the editor's text after loading and not the file's bytes. Later
        // comparisons take their text from source() as well, so the file's encoding plays no part
        // in them.
        original = source();
        ASSERT_FALSE(original.isEmpty()) << path.toStdString();
        // A key made from the text, by which check() can name the original to its script without
        // sending it whole.
        originalName = testsupport::originalKey(original);
        showFresh();
    }
    // Shows the original on the WYSIWYG tab anew.
    void showFresh()
    {
        // Leaving for the first tab makes the selection of index 1 below a real change of tab even
        // when the WYSIWYG tab is already shown. The text has to be loaded between the two, so
        // that the switch shows the original and not the last try's result.
        w->tabPane()->setSelectedIndex(0);
        w->ScintillaControlMBS1()->loadDocumentText(original);
        w->tabPane()->setSelectedIndex(1);
        // Reads the index back because the switch may not have happened; the steps after it would
        // then work on a page that is not shown.
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
        // Taken with the texts' splits, unlike the digests that Undo is compared by: a page with
        // the same markup but a text cut into two nodes is not the page a seed's selection was
        // picked on.
        fresh = digest(true);
    }
    // The page as shown, in short: its body's content (with how its texts are split, when texts).
    QString digest(bool texts = false)
    {
        // The body's style is put in front since innerHTML leaves out the body's own attributes.
        // An unstyled body holding <p>a</p> hashes "|<p>a</p>", length 9; with texts, a separator
        // and "a" follow, length 11. The separator tells one node "ab" from the nodes "a" and "b",
        // which innerHTML writes alike. The length is answered beside the 32-bit hash, so two
        // pages of different length differ even when their hashes meet.
        return eval(QStringLiteral("var b = document.body, h = (b.getAttribute('style') || '') + '|' + b.innerHTML;"
                                   "if (%1) { var w = document.createTreeWalker(b, NodeFilter.SHOW_TEXT), n;"
                                   "  while ((n = w.nextNode())) h += '\\u0001' + n.data; }"
                                   "var x = 2166136261;"
                                   "for (var i = 0; i < h.length; ++i) x = Math.imul(x ^ h.charCodeAt(i), 16777619);"
                                   "return h.length + ':' + (x >>> 0);")
                        .arg(texts ? QStringLiteral("true") : QStringLiteral("false")));
    }
    // Writes the visual page back into the HTML editor and reads the text there, so a call changes
    // what source() answers afterwards. It uses EXPECT because ASSERT cannot stand in a function
    // that returns a value; after a failed sync the text is still answered, and the comparison
    // with it goes on.
    QString saved()
    {
        EXPECT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        return source();
    }
    // The checks of a saved file, as failure lines.
    QStringList check(const QString &written, const QString &selection, const char *edit)
    {
        const QStringList marked = testsupport::markedChanges(original, written);
        // The first request names the original by its key and leaves its text out. A null reply is
        // the sign that the text is needed, and the same request is then made with it. This keeps
        // a long page from being sent with each try.
        ScriptReply r = view->evaluate(
            testsupport::checkEditScript(originalName, nullptr, written, marked, selection, edit), 120000);
        if (r.kind == ScriptReply::Kind::Null)
            r = view->evaluate(testsupport::checkEditScript(originalName, &original, written, marked, selection, edit),
                               120000);
        // A script that gave no value is itself a failure; an empty list here would read as a file
        // that holds every property.
        if (!r.answered() || r.kind != ScriptReply::Kind::Value)
            return {QStringLiteral("the checks gave no answer: ") + r.text};
        QStringList failures;
        for (const QJsonValue &v : QJsonDocument::fromJson(r.text.toUtf8()).array())
            failures << v.toString();
        // A fault early in the page moves every element after it: the first lines tell it.
        if (failures.size() > 8)
            failures = failures.mid(0, 8) << QStringLiteral("... and %1 more").arg(failures.size() - 8);
        // Twelve failures come back as nine lines, the first eight and "... and 4 more".
        return failures;
    }
    // Sends a key and waits for the page to change (a key that changes nothing is waited for a while).
    void press(int k, Qt::KeyboardModifiers modifiers, const QString &text = QString())
    {
        // The digest is taken before the key is sent; taken after it, a quick change would already
        // be in it and the wait would run its full three seconds. Running out of time is no
        // failure here, as a command may rightly leave the page as it was.
        const QString was = digest();
        key(k, modifiers, text);
        testsupport::waitUntil([&] { return digest() != was; }, 3000);
    }
    // Undo (or Redo by the key given) steps times; waits for the page to show wanted.
    void history(int k, Qt::KeyboardModifiers modifiers, const QString &wanted, int steps)
    {
        // The last step waits for the wanted page, the steps before it for any change, since their
        // page is not known here. With two steps back from a cut and paste, the first wait ends
        // when the paste is gone and the second when the digest is that of the page before the
        // cut. A wait that runs out reports nothing itself; the caller's comparison of the saved
        // file does.
        for (int i = 1; i <= steps; ++i) {
            const QString was = digest();
            key(k, modifiers);
            testsupport::waitUntil([&] { return i == steps ? digest() == wanted : digest() != was; }, 5000);
        }
    }

    // Gives the edit over the selection placed on the page (described as selection) and checks the saved
    // file, Undo and both Redo keys. Answers the failures.
    QStringList tryEdit(const QString &selection, SelectionEdit edit)
    {
        QStringList failures;
        // Adds a line when the two texts differ and nothing when they are equal. The letter in
        // brackets names the property, as in the lines from check().
        const auto failed = [&](const QString &what, const QString &now, const QString &wanted) {
            if (now != wanted)
                failures << QStringLiteral("(e) ") + what
                        + QString::fromStdString(testsupport::difference(now, wanted));
        };
        // Without the texts' splits, so that a page which Undo brings back with a text in two
        // nodes still counts as the same page.
        const QString before = digest();
        QString afterCut, cutFile;
        // How many Undo steps take the whole edit back. A cut pasted back is two; typing stays at
        // one although it sends several keys, so its letters must form a single step.
        int steps = 1;
        switch (edit) {
        case SelectionEdit::Delete: press(Qt::Key_Delete, Qt::NoModifier); break;
        case SelectionEdit::Return: press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); break;
        case SelectionEdit::Typing:
            // Qt's codes for the letter keys are those of the capitals, so "z" is sent as
            // Qt::Key_Z with "z" as its text. Waiting after each letter keeps the next from being
            // sent before the page has taken this one.
            for (const QChar c : QString::fromLatin1(testsupport::kTypedText))
                press(int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
            break;
        case SelectionEdit::Paste:
            QApplication::clipboard()->setText(QString::fromLatin1(testsupport::kPastedLines));
            press(Qt::Key_V, Qt::ControlModifier);
            break;
        case SelectionEdit::CutPaste:
            // Emptied first, so that the wait below ends for this cut's text and not for what an
            // earlier paste left there.
            QApplication::clipboard()->clear();
            press(Qt::Key_X, Qt::ControlModifier);
            if (!testsupport::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }, 5000))
                failures << QStringLiteral("the cut put nothing on the clipboard");
            // The page and the file between the cut and the paste are kept for the Redo, which
            // passes through this state again.
            afterCut = digest();
            cutFile = saved();
            // Set before the checks, so that the report of a failed cut shows the cut's file.
            commandFile = cutFile;
            failures << check(cutFile, selection, "Cut");
            press(Qt::Key_V, Qt::ControlModifier);
            steps = 2;
            break;
        }
        const QString after = digest(), written = saved();
        // A cut that has already failed keeps its own file in commandFile, for that is where the
        // fault is; the paste's file takes its place when the cut held.
        if (edit != SelectionEdit::CutPaste || failures.isEmpty())
            commandFile = written;
        if (edit == SelectionEdit::CutPaste) {
            // A cut pasted back is measured against the original as a whole and not by the checks
            // of an edit: it may differ in layout white space and in the order of attributes, and
            // any answer other than an empty one is a failure.
            const QString difference = testsupport::layoutOnlyDifference(original, written);
            if (!difference.isEmpty())
                failures << QStringLiteral("(a) ") + difference;
        } else {
            failures << check(written, selection, testsupport::selectionEditName(edit));
        }
        // With the page as it was there is no change for an Undo to take back, and the waits in
        // history() would have nothing to see.
        if (after == before)
            return failures;
        // From here the page goes back, forward by Ctrl+Shift+Z, back, forward by Ctrl+Y and back
        // again, and the file is saved and compared at each stop. Both Redo keys thus start from
        // the same undone state, and the last Undo leaves the original for the next try.
        history(Qt::Key_Z, Qt::ControlModifier, before, steps);
        failed(QStringLiteral("after Undo:"), saved(), original);
        // The Redo of a cut and paste is taken one step at a time here, to compare the file
        // between the two with the cut's. The Redo by Ctrl+Y below takes both steps at once and
        // compares the end.
        if (steps == 2) {
            history(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, afterCut, 1);
            failed(QStringLiteral("after Redo of the cut:"), saved(), cutFile);
            history(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, after, 1);
        } else {
            history(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, after, 1);
        }
        failed(QStringLiteral("after Redo by Ctrl+Shift+Z:"), saved(), written);
        history(Qt::Key_Z, Qt::ControlModifier, before, steps);
        failed(QStringLiteral("after the second Undo:"), saved(), original);
        history(Qt::Key_Y, Qt::ControlModifier, after, steps);
        failed(QStringLiteral("after Redo by Ctrl+Y:"), saved(), written);
        history(Qt::Key_Z, Qt::ControlModifier, before, steps);
        failed(QStringLiteral("after the third Undo:"), saved(), original);
        return failures;
    }

    // Picks the selection of seed on the fresh page, gives the edit and checks it. An empty shape: the page
    // has no two blocks with text.
    Outcome trySeed(quint32 seed, SelectionEdit edit)
    {
        // A try that held has undone its command, and the page is then mostly usable as it stands;
        // loading it again for each seed would cost a full load. Both the page and the source are
        // compared, since either can differ alone, for example by a text left in two nodes.
        if (digest(true) != fresh || source() != original)
            showFresh();
        Outcome outcome;
        // A failed ASSERT in showFresh ends that function alone. Without this the try would go on
        // over a page that was not shown.
        if (::testing::Test::HasFatalFailure())
            return outcome;
        // The answer is a JSON text that goes whole to the checks; its "shape" and "helper" are
        // read here for the report.
        const QString selection = eval(testsupport::pickSelectionScript(seed));
        if (selection.isEmpty())
            return outcome;
        const QJsonObject described = QJsonDocument::fromJson(selection.toUtf8()).object();
        outcome.shape = described.value(QLatin1String("shape")).toString() + QStringLiteral("\n      placed by ")
            + described.value(QLatin1String("helper")).toString();
        outcome.failures = tryEdit(selection, edit);
        return outcome;
    }

    QString original, originalName, fresh;
    QString commandFile; // what the last try's command wrote
    int opened = 0;
};

TEST_F(VisualSelectionPropertiesTest, HoldOverRandomSelectionsOnRealPages)
{
    const std::vector<TriedPage> pages = triedPages();
    const std::vector<std::vector<quint32>> plan = plannedSeeds(pages);
    const bool verbose = qEnvironmentVariableIsSet("SELECTION_PROPERTIES_VERBOSE");
    const QString dump = qEnvironmentVariable("SELECTION_PROPERTIES_DUMP");
    // Tries without a selection are left out of both numbers: a pair of 3 and 4 prints "3 of 4
    // tries held".
    std::map<SelectionEdit, std::pair<int, int>> held; // tries that held, tries
    int skipped = 0;
    QString firstFailure;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (plan[p].empty())
            continue;
        openTried(pages[p]);
        ASSERT_FALSE(HasFatalFailure()) << pages[p].name.toStdString();
        for (const quint32 seed : plan[p]) {
            // The command depends on the seed alone, so a failing seed given again with its page
            // named meets the same command: seed 7 takes the entry at index 2. The 5 must stay the
            // number of entries in kSelectionEdits, and a new order of them gives old seeds other
            // commands.
            const SelectionEdit edit = testsupport::kSelectionEdits[seed % 5];
            QElapsedTimer clock;
            clock.start();
            const Outcome outcome = trySeed(seed, edit);
            if (verbose)
                std::cout << "seed " << seed << " on " << pages[p].name.toStdString() << ", "
                          << testsupport::selectionEditName(edit) << ": "
                          << (outcome.shape.isEmpty()          ? "no selection"
                                  : outcome.failures.isEmpty() ? "held"
                                                               : "failed")
                          << " in " << clock.elapsed() << " ms" << std::endl;
            if (outcome.shape.isEmpty()) {
                ++skipped;
                continue;
            }
            ++held[edit].second;
            if (outcome.failures.isEmpty()) {
                ++held[edit].first;
                continue;
            }
            // The texts go in through one call of arg() with several strings, which fills their
            // places in one pass. Page text that happens to hold "%3" is therefore left as it is,
            // where a chain of single calls would fill it.
            const QString report =
                QStringLiteral("seed %1 on %2, %3 over\n      %4\n    %5\n    the file the command wrote:%6")
                    .arg(seed)
                    .arg(pages[p].name, QString::fromLatin1(testsupport::selectionEditName(edit)), outcome.shape,
                         outcome.failures.join(QStringLiteral("\n    ")),
                         QString::fromStdString(testsupport::difference(commandFile, original)));
            // Does not end the test, so the seeds after this one still run and the counts cover
            // the whole plan.
            ADD_FAILURE() << report.toStdString();
            if (!dump.isEmpty()) {
                // With the folder "out" and seed 42 the files are out/42-original.html and
                // out/42-written.html, both in UTF-8 whatever the page's own encoding.
                const QString name = QStringLiteral("%1/%2-").arg(dump).arg(seed);
                testsupport::writeBytes(name + QStringLiteral("original.html"), original.toUtf8());
                testsupport::writeBytes(name + QStringLiteral("written.html"), commandFile.toUtf8());
            }
            // Kept to be printed once more after the counts, where it is at the end of a long log
            // together with the way to run it again.
            if (firstFailure.isEmpty())
                firstFailure = report;
        }
    }
    // Commands that had no try with a selection are not in the map and print no line.
    for (const auto &[edit, counts] : held)
        std::cout << testsupport::selectionEditName(edit) << ": " << counts.first << " of " << counts.second
                  << " tries held" << std::endl;
    if (skipped)
        std::cout << skipped << " tries found no two blocks with text on their page" << std::endl;
    if (!firstFailure.isEmpty())
        std::cout << "the first failing try: " << firstFailure.toStdString()
                  << "\n(SELECTION_PROPERTIES_PAGE=<its page> SELECTION_PROPERTIES_FIRST_SEED=<its seed> "
                     "SELECTION_PROPERTIES_TRIES=1 tries it again)"
                  << std::endl;
}

// Shapes the random tries found, each a row: a page of the corpus or a fixture (properties/found.html holds
// small forms of them), a selection by the selection helpers, a command; every property holds.
TEST_F(VisualSelectionPropertiesTest, HoldForTheShapesFound)
{
    // Rows of one page are best kept together: the page is opened when the name differs from the
    // row before, so the first seven rows share one opening, while a later return to
    // properties/found.html opens it again.
    const struct {
        const char *what;
        const char *page; // a name of triedPages()
        // A call run as script on the page. Each end is a selector, a text to find and an offset
        // counted from that text's start. In 'tem words\\n  ' the offset 12 is the text's end,
        // past nine characters, the line break and two spaces. The doubled backslash leaves the
        // escape for the script to read.
        const char *place;
        SelectionEdit edit;
    } rows[] = {
        {"Delete over a heading with an id and a named anchor", "properties/found.html",
         "extent('#a1', 'Alpha', 2, '#a3', 'Beta', 2)", SelectionEdit::Delete},
        {"Return over a heading with an id and a named anchor", "properties/found.html",
         "extent('#a1', 'Alpha', 2, '#a3', 'Beta', 2)", SelectionEdit::Return},
        {"lines pasted over a heading with an id and a named anchor", "properties/found.html",
         "extent('#a1', 'Alpha', 2, '#a3', 'Beta', 2)", SelectionEdit::Paste},
        {"typing over a heading with an id and a named anchor", "properties/found.html",
         "extent('#a1', 'Alpha', 2, '#a3', 'Beta', 2)", SelectionEdit::Typing},
        {"Delete from a list item into the quote after the list", "properties/found.html",
         "extent('#b1', 'List item', 4, '#b2', 'Quoted', 3)", SelectionEdit::Delete},
        {"lines pasted from a paragraph into the code a paragraph starts with", "properties/found.html",
         "extent('#c1', 'before', 3, '#c2', 'code words', 4)", SelectionEdit::Paste},
        {"lines pasted from a paragraph into the link a paragraph starts with", "properties/found.html",
         "extent('#c1', 'before', 3, '#c3', 'link words', 4)", SelectionEdit::Paste},
        {"lines pasted from the end of an item's line into the start of a paragraph's", "joins/layout.html",
         "extent('#item', 'tem words\\n  ', 12, '#para', '\\n  Paragraph', 0)", SelectionEdit::Paste},
        {"Return from a book's menu title into a footnote reference", "joins/book.html",
         "extent('#menu-bar', 'ook of Pages', 12, '#fr-hash-1', '1', 1)", SelectionEdit::Return},
        {"lines pasted from a link in a listing into the next heading", "legacy-xhtml-latin1.html",
         "extent('body', 'xsltInit', 8, 'body', 'Description', 6)", SelectionEdit::Paste},
        {"lines pasted from a heading into the link of a list item", "libsdl1.2-dev/index.html",
         "extent('body', 'Simple DirectMedi', 5, 'body', 'Event Handli', 0)", SelectionEdit::Paste},
        {"typing from a heading into a paragraph with an id", "joins/coloured.html",
         "extent('body', 'Function: xs', 0, '#more', 'More words.', 11)", SelectionEdit::Typing},
        {"typing from a paragraph into the start of a term", "joins/terms.html",
         "extent('#lead', 'ds before the terms.', 12, '#term', 'Term words', 0)", SelectionEdit::Typing},
        {"Delete from a heading into the start of a list item", "lynx-common/lynx_help_main.html",
         "extent('body', 'Search engines:', 5, 'body', 'WebCrawler', 0)", SelectionEdit::Delete},
        {"Return from a summary into the paragraph after it", "selection/api.html",
         "extent('body', 'Examples', 2, 'body', 'First paragr', 0)", SelectionEdit::Return},
        {"a cut from a heading with code into a paragraph with two spaces, pasted back", "properties/found.html",
         "extent('#e1', 'heading', 2, '#e2', 'paragraph', 4)", SelectionEdit::CutPaste},
        {"a cut from a cell of a table in capitals into the paragraph after it, pasted back", "properties/found.html",
         "extent('td', 'Cell', 2, 'body', 'After the', 3)", SelectionEdit::CutPaste},
        {"lines pasted from the layout white space between two links of an item into a link of another",
         "legacy-html4.html", "extent('body', ',\\n          ', 3, 'body', 'Mail archive', 9)", SelectionEdit::Paste},
        {"lines pasted from a link in a paragraph into the indented line of a listing",
         "libogg-dev/libogg/ogg_page.html",
         "extent('body', 'framing docu', 0, 'body', 'ar *header;\\n  long      ', 12)", SelectionEdit::Paste},
        {"Delete from the start of a paragraph with named anchors into the next", "joins/index.html",
         "extent('#two', 'Two named: ', 0, '#tail', 'The words afte', 2)", SelectionEdit::Delete},
        {"typing from the start of a paragraph with named anchors into the next", "joins/index.html",
         "extent('#two', 'Two named: ', 0, '#tail', 'The words after the ', 8)", SelectionEdit::Typing},
        {"Delete from a division into a paragraph past a folded section the file keeps closed", "selection/edges.html",
         "extent('body', 'of the list.', 12, '#sized', 'A sentence for evaluat', 10)", SelectionEdit::Delete},
        {"Delete from a list item over a listing in capitals into a term", "undo/capitals.html",
         "extent('body', 'd in order.\\n', 12, 'body', 'Last changed', 0)", SelectionEdit::Delete},
        {"Delete from a heading over one whose anchor the file leaves open into a cell", "undo/reference-manual.html",
         "extent('.refentrytitle', 'Tree', 3, 'tt', 'f', 1)", SelectionEdit::Delete},
    };
    const std::vector<TriedPage> pages = triedPages();
    QString shownPage;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [&](const TriedPage &p) { return p.name == QLatin1String(row.page); });
        // A row whose name fits no page ends the test here, before the end iterator is used.
        ASSERT_NE(page, pages.end()) << row.page;
        if (page->name != shownPage) {
            openTried(*page);
            ASSERT_FALSE(HasFatalFailure());
            shownPage = page->name;
        } else if (digest(true) != fresh || source() != original) {
            showFresh();
        }
        // The helper places the selection, and the added return gives eval a plain text to answer.
        // The next line reads the selection back from the page, so the checks work on what was
        // really selected.
        eval(QString::fromLatin1(row.place) + QStringLiteral("; return '';"));
        const QStringList failures = tryEdit(eval(testsupport::describeSelectionScript()), row.edit);
        // Goes on to the next row after a failure. What the failed row left behind is seen by the
        // comparison with the fresh page above, which shows the page anew.
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString()
                                        << "\n    the file the command wrote:"
                                        << testsupport::difference(commandFile, original);
    }
}

// The checks themselves: on a small page, saved files with a fault planted in them fail the property the
// fault breaks, and files a user would take as right (a join, layout white space, another order of
// attributes) hold.
TEST_F(VisualSelectionPropertiesTest, TheChecksFindPlantedFaults)
{
    // The path goes in as the file with no folder, so the page is copied alone. planted.html also
    // lies in a folder that triedPages() lists, so a change to it alters random tries too, besides
    // having to agree with the from texts below.
    openTried(
        {QStringLiteral("planted"), QString(), testsupport::fixturePath(QStringLiteral("properties/planted.html"))});
    ASSERT_FALSE(HasFatalFailure());
    // Offset 4 in "heading" keeps "The head", and offset 5 in "paragraph" leaves "raph words.", so
    // a plain join reads "The headraph words." The files planted for this selection are built from
    // these two halves.
    const char *headIntoParagraph = "extent('#head', 'heading', 4, '#one', 'paragraph', 5)";
    // Keeps "The first it" of one item and "ond item" of the other.
    const char *itemIntoItem = "extent('#list', 'first item', 8, '#second', 'second', 3)";
    // Ends inside the named anchor's text: "parag" stays before the selection and "ter" after it,
    // within the anchor. The cases use this to tell a line pasted before the anchor from one
    // pasted inside it.
    const char *paragraphIntoAnchor = "extent('#one', 'paragraph', 5, 'p.after', 'after', 2)";
    // Starts at offset 0 of the heading's text, which lies after the empty named anchor, so the
    // heading loses all its words while the anchor is not part of the selected text. It ends after
    // "Words ", six characters in.
    const char *namedHeadingIntoFont = "extent('body', 'A named heading', 0, '#in-font', 'Words in a font.', 6)";
    const struct {
        const char *what;
        const char *place;
        SelectionEdit edit;
        // The first text has to be in planted.html exactly as written here, line breaks and
        // entities included; the second is what an editor might have saved in its place.
        const char *from, *to; // the saved file: the original with from replaced by to
        // Each letter once and in alphabetical order, as the loop below builds them; "cd" means
        // that both properties fail and no other. Empty means that the file holds, which guards
        // against checks that are too strict.
        const char *failing;   // the letters of the properties that fail
    } cases[] = {
        {"the end block joined into the start block, its id on an anchor", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>",
         "The head<a id=\"one\"></a>raph words.</h2>", ""},
        {"the two blocks kept apart", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first parag", "The head</h2>\n<p id=\"one\">", ""},
        {"the start block's attributes in another order", headIntoParagraph, SelectionEdit::Delete,
         "<h2 id=\"head\" class=\"title\">The heading words</h2>\n<p id=\"one\">The first parag",
         "<h2 class=\"title\" id=\"head\">The head</h2><p id=\"one\">", ""},
        {"the end block's id lost in the join", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>", "The headraph words.</h2>", "b"},
        {"the end block's id kept twice", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>",
         "The head<a id=\"one\"></a><a id=\"one\"></a>raph words.</h2>", "b"},
        {"the start block lost its class", headIntoParagraph, SelectionEdit::Delete,
         "<h2 id=\"head\" class=\"title\">The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>",
         "<h2 id=\"head\">The head<a id=\"one\"></a>raph words.</h2>", "c"},
        {"a Return that made the end block a second heading", headIntoParagraph, SelectionEdit::Return,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>",
         "The head</h2>\n<h2 id=\"one\">raph words.</h2>", "c"},
        {"a Return that left the two blocks apart", headIntoParagraph, SelectionEdit::Return,
         "The heading words</h2>\n<p id=\"one\">The first parag", "The head</h2>\n<p id=\"one\">", ""},
        {"a Return that joined the blocks", headIntoParagraph, SelectionEdit::Return,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>",
         "The head<a id=\"one\"></a>raph words.</h2>", "cd"},
        {"typing at the selection's start", headIntoParagraph, SelectionEdit::Typing,
         "The heading words</h2>\n<p id=\"one\">The first parag", "The headzq</h2>\n<p id=\"one\">", ""},
        {"typing that wrote a no-break space for a space", headIntoParagraph, SelectionEdit::Typing,
         "The heading words</h2>\n<p id=\"one\">The first parag", "The&nbsp;headzq</h2>\n<p id=\"one\">", "d"},
        {"typing that put the letters at the end block's start", headIntoParagraph, SelectionEdit::Typing,
         "The heading words</h2>\n<p id=\"one\">The first parag", "The head</h2>\n<p id=\"one\">zq", "d"},
        {"an element after the selection changed", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>\n<p class=\"after\">",
         "The head<a id=\"one\"></a>raph words.</h2>\n<p class=\"later\">", "d"},
        {"a reference after the selection written as its character", headIntoParagraph, SelectionEdit::Delete,
         "The heading words</h2>\n<p id=\"one\">The first paragraph words.</p>\n<p class=\"after\">Words <a "
         "name=\"after\">after</a> the paragraph.</p>\n<ul id=\"list\">\n<li>The first item</li>\n<li "
         "id=\"second\">The second item</li>\n</ul>\n<p id=\"last\">Last words &copy;",
         "The head<a id=\"one\"></a>raph words.</h2>\n<p class=\"after\">Words <a name=\"after\">after</a> the "
         "paragraph.</p>\n<ul id=\"list\">\n<li>The first item</li>\n<li id=\"second\">The second "
         "item</li>\n</ul>\n<p id=\"last\">Last words \u00a9",
         "d"},
        {"two items of one list joined", itemIntoItem, SelectionEdit::Delete,
         "<li>The first item</li>\n<li id=\"second\">The second item</li>",
         "<li>The first it<a id=\"second\"></a>ond item</li>", ""},
        {"a list that went whole with the selection, its ids on anchors",
         "extent('#list', 'The first', 0, '#last', "
         "'Last', 2)",
         SelectionEdit::Delete,
         "<ul id=\"list\">\n<li>The first item</li>\n<li id=\"second\">The second item</li>\n</ul>\n<p "
         "id=\"last\">Last",
         "<p id=\"last\"><a id=\"list\"></a><a id=\"second\"></a>st", ""},
        {"the list split in two", itemIntoItem, SelectionEdit::Delete,
         "<li>The first item</li>\n<li id=\"second\">The second item</li>\n</ul>",
         "<li>The first it</li>\n</ul><ul><li id=\"second\">ond item</li>\n</ul>", "cd"},
        {"a join that left a named anchor without its text", paragraphIntoAnchor, SelectionEdit::Delete,
         "paragraph words.</p>\n<p class=\"after\">Words <a name=\"after\">after</a>", "parag<a name=\"after\"></a>ter",
         ""},
        {"a paste's last line before the anchor", paragraphIntoAnchor, SelectionEdit::Paste,
         "paragraph words.</p>\n<p class=\"after\">Words <a name=\"after\">after</a>",
         "paragzq</p>\n<p class=\"after\">xy<a name=\"after\">ter</a>", ""},
        {"a paste's last line inside the anchor", paragraphIntoAnchor, SelectionEdit::Paste,
         "paragraph words.</p>\n<p class=\"after\">Words <a name=\"after\">after</a>",
         "paragzq</p>\n<p class=\"after\"><a name=\"after\">xyter</a>", "d"},
        {"a paste that wrote its lines as one", paragraphIntoAnchor, SelectionEdit::Paste,
         "paragraph words.</p>\n<p class=\"after\">Words <a name=\"after\">after</a>",
         "paragzqxy</p>\n<p class=\"after\"><a name=\"after\">ter</a>", "d"},
        {"a paste's lines with a styled span", paragraphIntoAnchor, SelectionEdit::Paste,
         "paragraph words.</p>\n<p class=\"after\">Words <a name=\"after\">after</a>",
         "parag<span style=\"color: red;\">zq</span></p>\n<p class=\"after\">xy<a name=\"after\">ter</a>", "d"},
        {"a start block taken whole from its text on, its named anchor at the caret", namedHeadingIntoFont,
         SelectionEdit::Typing,
         "<h3><a name=\"named\"></a>A named heading</h3>\n<font face=\"Arial\"><p id=\"in-font\">Words ",
         "<font face=\"Arial\"><p id=\"in-font\">zq<a name=\"named\"></a>", ""},
        {"a start block taken whole from its text on, its named anchor lost", namedHeadingIntoFont,
         SelectionEdit::Typing,
         "<h3><a name=\"named\"></a>A named heading</h3>\n<font face=\"Arial\"><p id=\"in-font\">Words ",
         "<font face=\"Arial\"><p id=\"in-font\">zq", "b"},
        {"a paste's last line at the start of a paragraph in a font",
         "extent('#last', 'Last words', 4, '#in-font', 'Words in', 6)", SelectionEdit::Paste,
         "Last words &copy; here.</p>\n<h3><a name=\"named\"></a>A named heading</h3>\n<font face=\"Arial\"><p "
         "id=\"in-font\">Words ",
         "Lastzq<a name=\"named\"></a></p>\n<font face=\"Arial\"><p id=\"in-font\">xy", ""},
        {"a paste's last line in the font's paragraph after its text",
         "extent('#last', 'Last words', 4, '#in-font', "
         "'Words in', 6)",
         SelectionEdit::Paste,
         "Last words &copy; here.</p>\n<h3><a name=\"named\"></a>A named heading</h3>\n<font face=\"Arial\"><p "
         "id=\"in-font\">Words in a font.",
         "Lastzq<a name=\"named\"></a></p>\n<font face=\"Arial\"><p id=\"in-font\">in a font.xy", "d"},
        {"two items joined where the selection took the start's code whole",
         "extent('#codes', 'run', 0, '#codes', 'stop', 0)", SelectionEdit::Delete,
         "<li>Call <code>run</code> first</li>\n<li>Then <code>stop</code> it</li>",
         "<li>Call <code>stop</code> it</li>", ""},
        {"two items joined, the text after the end's code put into it",
         "extent('#codes', 'run', 0, '#codes', 'stop', 0)", SelectionEdit::Delete,
         "<li>Call <code>run</code> first</li>\n<li>Then <code>stop</code> it</li>",
         "<li>Call <code>stop it</code></li>", "d"},
        {"a cut pasted back with other layout white space", headIntoParagraph, SelectionEdit::CutPaste,
         "</h2>\n<p id=\"one\">", "</h2><p id=\"one\">", ""},
        {"a cut pasted back with the attributes in another order", headIntoParagraph, SelectionEdit::CutPaste,
         "<h2 id=\"head\" class=\"title\">", "<h2 class=\"title\" id=\"head\">", ""},
        {"a cut pasted back with a no-break space", headIntoParagraph, SelectionEdit::CutPaste, "The first paragraph",
         "The first&nbsp;paragraph", "a"},
        {"a cut pasted back without a space", headIntoParagraph, SelectionEdit::CutPaste, "heading words",
         "headingwords", "a"},
        {"a cut pasted back with the end block's start tag written again", headIntoParagraph, SelectionEdit::CutPaste,
         "</h2>\n<p id=\"one\">", "</h2>\n<p id=one>", "a"},
    };
    // No command is given to the page here: the selection is placed, and a file made by hand is
    // judged as if the command had written it. The page keeps its original content throughout, so
    // the cases need no fresh page between them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        eval(QString::fromLatin1(c.place) + QStringLiteral("; return '';"));
        const QString selection = eval(testsupport::describeSelectionScript());
        const QString written = testsupport::expectedSource(original, c.from, c.to);
        QStringList failures;
        // The same division as in tryEdit, so that the planted files meet the checks that real
        // tries meet.
        if (c.edit == SelectionEdit::CutPaste) {
            // Dropping the line break between </h2> and <p id="one"> gives an empty answer, while
            // writing the tag as <p id=one> does not: the spelling of a tag counts even where its
            // meaning is the same.
            const QString difference = testsupport::layoutOnlyDifference(original, written);
            if (!difference.isEmpty())
                failures << QStringLiteral("(a) ") + difference;
        } else {
            failures = check(written, selection, testsupport::selectionEditName(c.edit));
        }
        QString letters;
        // A failure line starts with its letter in brackets, so "(d) ..." gives the letter at
        // index 1, and several lines of one property give it once. The line for checks without an
        // answer starts with "the" and gives "h", which no case expects, so it cannot pass for a
        // planted fault.
        for (const QString &f : failures)
            if (f.size() > 1 && !letters.contains(f[1]))
                letters += f[1];
        // The checks may report in any order; "d" before "c" still compares equal to "cd".
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, QString::fromLatin1(c.failing)) << failures.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
