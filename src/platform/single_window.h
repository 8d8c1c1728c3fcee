#pragma once

#include <QPointer>

// A window the program shows at most once (the main window, About, the licence, Find): instance()
// creates it on first use and answers the same window until it is destroyed; existingInstance() answers it
// without creating one. The window class derives from SingleWindow<itself> next to its widget base and, as
// its constructor is private, befriends it:
//     class winAbout : public QWidget, public SingleWindow<winAbout> {
//         friend class SingleWindow<winAbout>;
//         winAbout();
//     };
// Whether the new window shows itself is its constructor's choice.
template <typename Window> class SingleWindow {
public:
    static Window *instance()
    {
        QPointer<Window> &w = slot();
        if (!w)
            w = new Window();
        return w;
    }
    static Window *existingInstance() { return slot(); }

private:
    static QPointer<Window> &slot()
    {
        static QPointer<Window> w;
        return w;
    }
};
