#pragma once

#include "data/ResultSet.h"
#include "data/ResultSetModel.h"

#include "pickers/PickerDialog.h"

namespace planivo {

class DataGrid;
class TFPrinc;

// The company picker: lists quorvi_empresa; a choice fills the main window's company
// code and name.
class TFEmpresa : public PickerDialog {
    Q_OBJECT
public:
    explicit TFEmpresa(TFPrinc& principal);

    DataGrid* dbGriEmpresa;

    ResultSet q_empresa;
    ResultSetModel DSEmpresa{q_empresa};

    void FormShow() override;
    void dbGriEmpresaDblClick();
    void dbGriEmpresaKeyPress(QChar key);

private:
    TFPrinc& m_principal;
};

} // namespace planivo
