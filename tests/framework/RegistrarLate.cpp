// Listed first in the build, registers second: it looks up the category the earlier
// registrar added, by a differently cased name.

#include "framework/Modules.h"

namespace {

class LateFrame : public TfrmCustomModule {};

enum { kRegisterLate = 3002 };

void RegisterLate() {
  ModuleInfoManager().RegisterModule(QStringLiteral("Segundo"),
                                     FrameClassOf<LateFrame>("LateFrame"),
                                     ModuleInfoManager().FindCategory(QStringLiteral("TABLAS")), 2);
}

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterLate, RegisterLate);
