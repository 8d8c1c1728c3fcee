#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

class MainMenuBar;

// The application object: one for the whole run, with the program's version data and the shared menu bar.
class App : public QApplication {
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    // The running application object.
    static App *instance();

    int MajorVersion = 0;
    int MinorVersion = 0;
    int BugVersion = 0;
    int NonReleaseVersion = 0;
    int StageCode = 0; // 3: final release
    QString LongVersion;
    QString ShortVersion;
    QString PackageInfo;

    // The application's menu bar; the main window shows the same object.
    MainMenuBar *MenuBar() const;

    // The program's own executable file and the folder that holds it (and the files it loads by name).
    static QString ExecutableFile();
    static QString programFolder();
    // A file beside the program.
    static QString resourcePath(const QString &fileName);

    // Sets the version data in one call, in the documented order.
    void setVersionData(int major, int minor, int bug, int nonRelease, int stage, const QString &longVersion,
                        const QString &shortVersion, const QString &packageInfo);
};
