/*
 * Turns a product line text into one edition object and keeps it for the whole process. init()
 * walks a table that pairs each text with a function building the matching class, falls back to a
 * default edition when no row is equal, and stores the result in a shared static pointer.
 * getBranding() hands out copies of that pointer, so init() must have run before a caller
 * dereferences one.
 */
#include "branding/BrandingSingleton.h"

#include "branding/BrellonBranding.h"
#include "branding/BrellonLockvaneBranding.h"
#include "branding/BrellonLockvaneWithoutOnlineBranding.h"
#include "branding/BrellonSnapwellBranding.h"
#include "branding/EncryptionApplicationBranding.h"
#include "branding/FerrowBranding.h"
#include "branding/FerrowMusicBranding.h"
#include "branding/FerrowOfficeBranding.h"
#include "branding/FerrowPhotoBranding.h"
#include "branding/HexmoorOnlineBranding.h"
#include "branding/HexmoorOnlineMobileBranding.h"
#include "branding/LanthornBranding.h"
#include "branding/LockvaneBranding.h"
#include "branding/MorvaneBackupBranding.h"
#include "branding/NimraBranding.h"
#include "branding/NimraOnlineBranding.h"
#include "branding/OnlineBranding.h"
#include "branding/OrbeliBranding.h"
#include "branding/OrbeliOnlineBranding.h"
#include "branding/OrbeliOnlineStorageBranding.h"
#include "branding/OstrikBranding.h"
#include "branding/QuilletBranding.h"
#include "branding/QuomBranding.h"
#include "branding/TarkoOnlineBranding.h"

namespace qx {
namespace branding {

QSharedPointer<IBranding> BrandingSingleton::branding_;

namespace {

typedef IBranding* (*Make)(QString const& bundlePath);

// One instantiation per edition class gives constructors of different types the same signature,
// which lets the table hold them as plain function pointers. The caller owns the returned object.
template <class Edition> IBranding* make(QString const& bundlePath)
{
    return new Edition(bundlePath);
}

// A new edition needs a row here and its header above. Whole texts are compared, so "FERROWMUSIC"
// does not stop at the earlier "FERROW" row.
struct Row {
    const char* productLine;
    Make make;
};

// In the order of comparison.
const Row kEditions[] = {
    {"MORVANEONLINE", &make<MorvaneBackupBranding>},
    {"BRELLON", &make<BrellonBranding>},
    {"FERROW", &make<FerrowBranding>},
    {"FERROWMUSIC", &make<FerrowMusicBranding>},
    {"FERROWPHOTO", &make<FerrowPhotoBranding>},
    {"FERROWOFFICE", &make<FerrowOfficeBranding>},
    {"OSTRIK", &make<OstrikBranding>},
    {"LANTHORN", &make<LanthornBranding>},
    {"LANTHORN2", &make<LanthornBranding>},
    {"LOCKVANEBRELLON", &make<BrellonLockvaneBranding>},
    {"LOCKVANEMORVANE", &make<LockvaneBranding>},
    {"ORBELI", &make<OrbeliBranding>},
    {"BRELLONIMAGE", &make<BrellonSnapwellBranding>},
    {"QUOM", &make<QuomBranding>},
    {"NIMRA", &make<NimraBranding>},
    {"QUILLET", &make<QuilletBranding>},
    {"HEXMOORONLINE", &make<HexmoorOnlineBranding>},
    {"HEXMOORONLINEMOBILE", &make<HexmoorOnlineMobileBranding>},
    {"LOCKVANEBRELLONLOCAL", &make<BrellonLockvaneWithoutOnlineBranding>},
    {"ORBELIONLINE", &make<OnlineBranding>},
    {"ENCRYPTIONAPPLICATION", &make<EncryptionApplicationBranding>},
    {"NIMRAONLINE", &make<NimraOnlineBranding>},
    {"TARKO", &make<TarkoOnlineBranding>},
    {"ORBELIONLINENOCREATE", &make<OrbeliOnlineBranding>},
    {"ORBELIONLINESTORAGENOCREATE", &make<OrbeliOnlineStorageBranding>},
};

} // namespace

void BrandingSingleton::init(QString const& productLine, QString const& bundlePath)
{
    // Kept apart from the class built: "LANTHORN2" makes the same class as "LANTHORN" but keeps
    // its own name, and an unknown "XYZ" ends up as "MORVANEONLINE".
    QString name = productLine;
    IBranding* edition = nullptr;
    for (const Row& row : kEditions) {
        if (productLine == QLatin1String(row.productLine)) {
            edition = row.make(bundlePath);
            break;
        }
    }
    if (edition == nullptr) {
        edition = new MorvaneBackupBranding(bundlePath);
        name = QStringLiteral("MORVANEONLINE");
    }
    // The new edition is constructed before it replaces the old one, so code run by its
    // constructor still sees the former edition, or an empty pointer during the first init().
    branding_ = QSharedPointer<IBranding>(edition);
    branding_->setBrandingName(name);
}

QSharedPointer<IBranding> BrandingSingleton::getBranding()
{
    return branding_;
}

void BrandingSingleton::setBrandingForTesting(QSharedPointer<IBranding> const& edition)
{
    branding_ = edition;
}

} // namespace branding
} // namespace qx
