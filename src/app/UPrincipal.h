#pragma once

#include "app/OpenDialog.h"
#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/ResultSet.h"
#include "data/ResultSetModel.h"
#include "data/ServerDefinition.h"
#include "export/WorkbookWriter.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSessionManager;
class QToolButton;

namespace planivo {

class DataGrid;
class DatePicker;
class QueryMemo;

// The export in progress, as the main window sees it: from the click on "Exportar" until
// its closing message nothing else can start, and closing the window stops it.
struct ExportState {
    bool running = false;
    bool cancelRequested = false;
};

// The main window. The pickers and the export work directly on its controls and
// result sets, as its owner.
class TFPrinc : public QWidget {
    Q_OBJECT
public:
    // The port is fixed in the shipped program; tests pass their private server's port.
    explicit TFPrinc(int porta = kServerPort, QWidget* parent = nullptr);
    ~TFPrinc() override;

    // Controls, named as the window describes them.
    QGroupBox* GroupBox1;
    QLineEdit* edt_ip;
    QPushButton* bt_conectar;
    QLabel* img_online;
    QLabel* img_offline;
    QLabel* Lon;
    QGroupBox* GroupBox7;
    QLineEdit* edt_cod_empresa;
    QLineEdit* edt_nome_empresa;
    QPushButton* bt_selec_empresa;
    QGroupBox* GroupBox5;
    QLabel* Label3;
    DatePicker* calendar_ini;
    DatePicker* calendar_fim;
    QGroupBox* GroupBox6;
    QPushButton* bt_listar_consultas;
    QGroupBox* GroupBox2;
    QueryMemo* memo_consulta;
    QPushButton* bt_carrega_sql;
    QGroupBox* GroupBox4;
    QPushButton* bt_consultar;
    QPushButton* bt_exportar;
    QToolButton* bt_abre_excel;
    QGroupBox* GroupBox3;
    DataGrid* DBGrid1;
    QLabel* Lposicaoregistro;
    QProgressBar* ProgressBar1;

    // What the window owns besides its controls.
    ConnectionDefinitions definicoes;
    Connection FDConnection1{definicoes};
    // The preview: the query runs once, into every row; the grid shows that same answer,
    // 50 rows more each time it scrolls to its end, and the export writes it.
    ResultSet q_consulta{QStringLiteral("q_consulta"), FDConnection1, ResultSet::FetchMode::AllRows};
    ResultSetModel DataSource1{q_consulta};
    OpenDialog OpenDialog1{QStringLiteral("SQL|*.sql|TXT|*.txt")};
    ExportState exportacao;
    // Workbook limits; tests shrink the sheet size to see the rollover.
    WorkbookOptions opcoesPlanilha;

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void bt_conectarClick();
    void conecta_postgres(const QString& ip);
    void bt_consultarClick();
    void bt_carrega_sqlClick();
    void bt_listar_consultasClick();
    void bt_selec_empresaClick();
    void bt_exportarClick();
    void bt_abre_excelClick();

    // A new query text is on its way into the query box: the preview of the last one
    // closes, and there is nothing to export until the next "Visualizar".
    void fecha_visualizacao();
    // The buttons that start work on a query: none while an export runs, otherwise as the
    // connection stands in the window.
    void habilita_acoes();

    // Sets a label that is sized to its text.
    static void setLabelText(QLabel* label, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    void connectHandlers();
    void runQueryText(const QString& consulta);
    void mostra_sem_conexao();
    void sessionEnding(QSessionManager& manager);

    int m_porta;
    bool m_shown = false;
    bool m_closeConfirmed = false;
};

} // namespace planivo
