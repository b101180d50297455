// Self-registration: registrars in separate translation units run in the order of their
// priorities, not in link order, and the later one finds the category the earlier one added.

#include <QTest>

#include "framework/Modules.h"

class TestRegistrationOrder : public QObject {
  Q_OBJECT
 private slots:
  void registrarsRunInPriorityOrder() {
    TModuleInfoManager& registry = ModuleInfoManager();
    QCOMPARE(registry.CategoryCount(), 1);
    QCOMPARE(registry.Categories(0)->Name, QStringLiteral("Tablas"));
    QCOMPARE(registry.ModuleCount(), 2);
    QCOMPARE(registry.Modules(0)->Name, QStringLiteral("Primero"));
    QCOMPARE(registry.Modules(1)->Name, QStringLiteral("Segundo"));
    QCOMPARE(registry.Modules(1)->Category, registry.Categories(0));
    QCOMPARE(registry.Modules(1)->ImageIndex, 2);
  }
  void cleanupTestCase() { FreeModuleInfoManager(); }
};

QTEST_MAIN(TestRegistrationOrder)
#include "tst_RegistrationOrder.moc"
