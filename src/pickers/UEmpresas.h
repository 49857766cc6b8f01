#pragma once

#include "data/ResultSet.h"
#include "data/ResultSetModel.h"

#include <QDialog>

namespace planivo {

class DataGrid;
class TFPrinc;

// The company picker: lists quorvi_empresa; a choice fills the main window's company
// code and name.
class TFEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TFEmpresa(TFPrinc& principal);

    DataGrid* dbGriEmpresa;

    ResultSet q_empresa;
    ResultSetModel DSEmpresa{q_empresa};

    void FormShow();
    void dbGriEmpresaDblClick();
    void dbGriEmpresaKeyPress(QChar key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TFPrinc& m_principal;
};

} // namespace planivo
