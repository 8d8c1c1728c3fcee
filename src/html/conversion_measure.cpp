// The two drawings of a conversion, off screen, and what moved between them.
#include "html/conversion_measure.h"

#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/waiting.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <array>
#include <memory>

namespace {

int &progressDelay()
{
    static int ms = kDefaultMeasureProgressDelayMs;
    return ms;
}

int &bound()
{
    static int ms = kDefaultMeasureBoundMs;
    return ms;
}

// One page drawn in a view of its own, and what its elements came to.
class Drawing {
public:
    Drawing(const QString &markedText, const MeasureSettings &settings) : m_viewport(settings.viewport)
    {
        m_view.setRole(WebView::Role::Editor);
        m_view.setLargeTextFilePrefix(TempPage::prefix(TempPage::Kind::Preview));
        // Laid out as the window's own views lay the page out, never shown.
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(settings.viewport);
        m_view.show();
        try {
            m_view.loadText(markedText, settings.folder);
        } catch (...) {
            m_failure = QStringLiteral("it could not be written for the engine (") + currentExceptionMessage() + u')';
        }
    }

    // Asks the page for its elements once it has loaded, and again until its images and fonts have.
    void step()
    {
        if (m_failure || m_page || m_asking || !m_view.isLoaded())
            return;
        if (!m_view.lastLoadSucceeded() || m_view.pageProcessEnded()) {
            m_failure = QStringLiteral("it did not load");
            return;
        }
        m_asking = true;
        m_view.runScript(answerOf(pageScriptCall(u"element-boxes",
                                                 {QString(kPlaceAttribute), m_viewport.width(), m_viewport.height()})),
                         [this](const QVariant &answer) {
                             m_asking = false;
                             if (answer.typeId() != QMetaType::QString)
                                 return; // still loading
                             m_page = drawnPageFromJson(answer.toString().toUtf8());
                             if (!m_page)
                                 m_failure = QStringLiteral("its elements could not be read");
                         });
    }

    bool done() const { return m_failure || m_page; }
    const std::optional<QString> &failure() const { return m_failure; }
    const std::optional<DrawnPage> &page() const { return m_page; }

private:
    QSize m_viewport;
    WebView m_view;
    bool m_asking = false;
    std::optional<QString> m_failure;
    std::optional<DrawnPage> m_page;
};

ConversionMeasurement notMeasured(const QString &why)
{
    return ConversionMeasurement{why, {}};
}

} // namespace

int measureBound()
{
    return bound();
}

void setMeasureBound(int ms)
{
    bound() = ms;
}

void setMeasureProgressDelay(int ms)
{
    progressDelay() = ms;
}

ConversionMeasurement measureConversion(const QString &original, const QString &converted,
                                        const MeasureSettings &settings)
{
    const SourcePlaces originalPlaces = sourcePlaces(original);
    const SourcePlaces convertedPlaces = sourcePlaces(converted);
    QElapsedTimer clock;
    clock.start();
    std::array<std::unique_ptr<Drawing>, 2> drawings{
        std::make_unique<Drawing>(markedPage(original, originalPlaces), settings),
        std::make_unique<Drawing>(markedPage(converted, convertedPlaces), settings)};
    Wait wait(QStringLiteral("Drawing the page before and after the conversion..."), progressDelay());
    bool late = false;
    const Wait::End end = wait.run(
        [&] {
            for (const auto &d : drawings)
                d->step();
            if (std::all_of(drawings.begin(), drawings.end(), [](const auto &d) { return d->done(); })
                || std::any_of(drawings.begin(), drawings.end(), [](const auto &d) { return d->failure(); })) {
                wait.finish();
            } else if (clock.hasExpired(settings.boundMs)) {
                late = true;
                wait.finish();
            }
        },
        25);
    if (end == Wait::End::Cancelled)
        return notMeasured(QStringLiteral("the measurement was cancelled"));
    if (end == Wait::End::Quit)
        return notMeasured(QStringLiteral("the program is ending"));
    for (const auto &d : drawings)
        if (d->failure())
            return notMeasured(
                (d == drawings[0] ? QStringLiteral("the original page: ") : QStringLiteral("the converted page: "))
                + *d->failure());
    if (late)
        return notMeasured(QStringLiteral("drawing it took longer than %1 seconds").arg(settings.boundMs / 1000.0));

    const std::vector<int> match = matchPlaces(originalPlaces, convertedPlaces);
    return ConversionMeasurement{
        std::nullopt, movedPlaces(*drawings[0]->page(), *drawings[1]->page(), match, converted, convertedPlaces)};
}
