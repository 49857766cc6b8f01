#pragma once

#include "data/ResultSet.h"
#include "data/ResultSetModel.h"

#include "pickers/PickerDialog.h"

class QGroupBox;
class QLineEdit;

namespace planivo {

class DataGrid;
class TFPrinc;

// The saved-query picker: lists quorvi_consultas_sql, searched by name as the user
// types; a choice writes the query's name and text into the main window.
class TFConsultas : public PickerDialog {
    Q_OBJECT
public:
    explicit TFConsultas(TFPrinc& principal);

    QGroupBox* GroupBox2;
    QLineEdit* edt_pesquisar;
    DataGrid* DBGrid1;

    ResultSet q_consultas_banco;
    ResultSetModel DsConsultaBanco{q_consultas_banco};

    void FormShow() override;
    void edt_pesquisarChange();
    void edt_pesquisarEnter();
    void DBGrid1DblClick();
    void DBGrid1KeyPress(QChar key);

private:
    void openList(const QString& sql);

    TFPrinc& m_principal;
};

} // namespace planivo
