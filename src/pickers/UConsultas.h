#pragma once

#include "data/ResultSet.h"
#include "data/ResultSetModel.h"

#include "pickers/PickerDialog.h"

#include <QTimer>
#include <functional>

class QGroupBox;
class QLineEdit;

namespace planivo {

class DataGrid;
class TFPrinc;

// The saved-query picker: lists quorvi_consultas_sql, searched by name as the user
// types; a choice writes the query's name and text into the main window.
//
// The search box takes every key, also while a search waits for the server: the list
// follows its text a moment after the last letter, and a choice by Enter waits for the
// list of everything typed before it.
class TFConsultas : public PickerDialog {
    Q_OBJECT
public:
    explicit TFConsultas(TFPrinc& principal);

    // How long the search waits after a change for the next one: letters typed in a burst
    // (20 to 120 ms apart) cost one search, and the list follows within a blink.
    static constexpr int kSearchPauseMs = 150;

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

    // True once the list holds the answer (rows, or a failure) for the box's text as it stands.
    bool listIsCurrent() const { return m_listedChange == m_changes; }

private:
    QString searchSql(const QString& text) const;
    bool readList(const QString& sql);
    void searchUntilCurrent();
    void chooseOnceCurrent(std::function<void()> choice);

    TFPrinc& m_principal;
    QTimer m_pause;
    // Changes of the box's text so far, and the change whose text the list was read for.
    int m_changes = 0;
    int m_listedChange = 0;
    bool m_searching = false;
    // A choice asked for before the list had caught up with the box.
    std::function<void()> m_choice;
};

} // namespace planivo
