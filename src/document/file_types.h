#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// A file type offered by the file dialogs.
struct FileType {
    QString Name;
    QString Extensions; // each with its leading ".", separated by ";"
    QString MacType;
    QString MacCreator;
    QString MIMEType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // The dialog filter entry: the name with the extension patterns ("Web/HTML (*.html *.htm)").
    QString filterEntry() const;
};

// The four file types of the program's file dialogs, built once at start-up.
namespace FileTypeGroup1 {
void Initialize();
// The shared types; null before Initialize.
std::shared_ptr<FileType> HTML();
std::shared_ptr<FileType> Any();
std::shared_ptr<FileType> Pdf();
std::shared_ptr<FileType> MD();
// All four, in creation order.
const QList<std::shared_ptr<FileType>> &AllFileTypes();
// A file dialog filter offering the given types in order.
QString filter(const QList<std::shared_ptr<FileType>> &types);
} // namespace FileTypeGroup1
