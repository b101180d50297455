#pragma once
// The order in which the stock modules register, which fixes the order of categories, buttons
// and menus. Static initialisation runs lower numbers first.

enum RegistrationPriority {
  kRegisterLogo = 1001,
  kRegisterEmpleados = 1002,
  kRegisterBiolife = 1003,
  kRegisterAnimales = 1004,
  kRegisterEditEmpleado = 1005,
};
