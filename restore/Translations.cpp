#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// The translation `name` for `locale` from `folder`, installed and owned by
// `owner`; false (and nothing kept) when there is none.
bool Install(QObject& owner, const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    translator->setParent(&owner);
    QCoreApplication::installTranslator(translator.release());
    return true;
}

}  // namespace

bool InstallTranslations(QObject& owner, const QLocale& locale)
{
    // Qt's own first, so that ours, installed last and asked first, has the
    // last word on any text both know.
    Install(owner, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return Install(owner, locale, QStringLiteral("torlund"), QStringLiteral(":/i18n"));
}
