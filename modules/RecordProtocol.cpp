/*
 * Packs an employee number, an open mode and a dataset into the parameter list, each at its Param
 * index.
 */
#include "modules/RecordProtocol.h"

#include "modules/DatasetParam.h"

namespace employee_record {

TModuleParams MakeParams(const QVariant& empNo, quint8 mode, Dataset* source) {
  TModuleParams params(kParamCount);
  params[kEmpNoParam] = empNo;
  params[kModeParam] = QVariant::fromValue<quint8>(mode);
  params[kSourceParam] = DatasetParam(source);
  return params;
}

}  // namespace employee_record
