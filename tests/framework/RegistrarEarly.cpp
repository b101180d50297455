// Listed last in the build, registers first: adds the category and the first module.

#include "framework/Modules.h"

namespace {

class EarlyFrame : public TfrmCustomModule {};

enum { kRegisterEarly = 3001 };

void RegisterEarly() {
  ModuleInfoManager().AddCategory(QStringLiteral("Tablas"), 0);
  ModuleInfoManager().RegisterModule(QStringLiteral("Primero"),
                                     FrameClassOf<EarlyFrame>("EarlyFrame"),
                                     ModuleInfoManager().FindCategory(QStringLiteral("Tablas")), 1);
}

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterEarly, RegisterEarly);
