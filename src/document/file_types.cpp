/*
 * Builds the shared file type records and turns them into the filter string of a Qt file dialog.
 * Initialize creates each record through make, which also puts it on the common list; the
 * accessors then hand out those same objects. Until Initialize has run, they answer null and the
 * list is empty. filter joins what filterEntry makes of each type.
 */
#include "document/file_types.h"

QString FileType::filterEntry() const
{
    QStringList patterns;
    for (const QString &ext : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString e = ext.trimmed();
        // ".*" becomes a bare "*" so that names without a dot match too; ".html;.htm" gives
        // "*.html *.htm".
        patterns << (e == QLatin1String(".*") ? QStringLiteral("*") : QStringLiteral("*") + e);
    }
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace FileTypeGroup1 {
namespace {
std::shared_ptr<FileType> pHTML, pAny, pPdf, pMD;
QList<std::shared_ptr<FileType>> pAllFileTypes;

std::shared_ptr<FileType> make(const QString &name, const QString &extensions, const QString &macType,
                               const QString &conformsTo, const QString &uti)
{
    auto t = std::make_shared<FileType>();
    t->Name = name;
    t->Extensions = extensions;
    t->MacType = macType;
    t->MacCreator = QString();
    t->MIMEType = QString();
    t->Imported = true;
    t->ConformsTo = conformsTo;
    t->UTI = uti;
    // The order of the make calls is therefore the order of AllFileTypes.
    pAllFileTypes.append(t);
    return t;
}
} // namespace

void Initialize()
{
    // Without this a second call would list the types twice.
    pAllFileTypes.clear();
    pHTML = make(QStringLiteral("Web/HTML"), QStringLiteral(".html;.htm"), QString(), QStringLiteral(", public.data"),
                 QString());
    pAny = make(QStringLiteral("special/any"), QStringLiteral(".*"), QStringLiteral("????"),
                QStringLiteral(", public.data"), QStringLiteral("public.data"));
    pPdf = make(QStringLiteral("application/pdf"), QStringLiteral(".pdf"), QStringLiteral("PDF "),
                QStringLiteral("public.data, public.composite-content"), QStringLiteral("com.adobe.pdf"));
    pMD = make(QStringLiteral("application/md"), QStringLiteral(".md"), QString(), QStringLiteral(", public.data"),
               QString());
}

std::shared_ptr<FileType> HTML()
{
    return pHTML;
}
std::shared_ptr<FileType> Any()
{
    return pAny;
}
std::shared_ptr<FileType> Pdf()
{
    return pPdf;
}
std::shared_ptr<FileType> MD()
{
    return pMD;
}
const QList<std::shared_ptr<FileType>> &AllFileTypes()
{
    return pAllFileTypes;
}

QString filter(const QList<std::shared_ptr<FileType>> &types)
{
    QStringList entries;
    // Null entries are skipped, so a list taken before Initialize gives an empty filter.
    for (const auto &t : types)
        if (t)
            entries << t->filterEntry();
    return entries.join(QStringLiteral(";;"));
}
} // namespace FileTypeGroup1
