#include "app/UPrincipal.h"

#include "app/Caption.h"
#include "app/DatabaseWaitGuard.h"
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/Fonts.h"
#include "app/Guard.h"
#include "app/Hints.h"
#include "app/Messages.h"
#include "app/Pictures.h"
#include "app/QueryMemo.h"
#include "app/WaitNotice.h"
#include "app/Windows.h"
#include "data/QueryPlaceholders.h"
#include "export/ExportJob.h"
#include "export/UThreadFunc.h"
#include "foundation/Platform.h"
#include "foundation/Regional.h"
#include "foundation/ScriptFile.h"
#include "foundation/Settings.h"
#include "foundation/TextCodec.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QToolButton>

namespace planivo {

namespace {

template <class T>
T* make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QGroupBox* frame(QWidget* parent, const char* name, QRect geometry, const QString& caption, const QFont& font)
{
    auto* box = make<QGroupBox>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    box->setTitle(caption);
    box->setFont(font);
    return box;
}

} // namespace

TFPrinc::TFPrinc(int porta, QWidget* parent) : QWidget(parent), m_porta(porta)
{
    setObjectName(QStringLiteral("FPrinc"));
    setWindowTitle(QStringLiteral("Quorvi Informática :: Planivo"));
    setWindowIcon(pictures::applicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(1000, 651);
    setFont(tahoma(11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    createControls();
    setTabOrder();
    connectHandlers();
    FormCreate();
}

TFPrinc::~TFPrinc() = default;

void TFPrinc::createControls()
{
    const QFont frameFont = tahoma(13, true);

    GroupBox1 = frame(this, "GroupBox1", {8, -2, 986, 69}, QStringLiteral("Dados de conexão"), frameFont);
    img_online = make<QLabel>(GroupBox1, "img_online", 821, 29, 17, 19);
    img_online->setPixmap(pictures::onlineLight(devicePixelRatioF()));
    img_online->hide();
    img_offline = make<QLabel>(GroupBox1, "img_offline", 821, 30, 17, 19);
    img_offline->setPixmap(pictures::offlineLight(devicePixelRatioF()));
    img_offline->hide();
    Lon = make<QLabel>(GroupBox1, "Lon", 846, 28, 0, 0);
    Lon->setFont(tahoma(16));
    setLabelText(Lon, QString());

    GroupBox7 = frame(this, "GroupBox7", {8, 71, 418, 63}, QStringLiteral("Selecionar Empresa"), frameFont);
    edt_cod_empresa = make<QLineEdit>(GroupBox7, "edt_cod_empresa", 12, 23, 53, 24);
    edt_nome_empresa = make<QLineEdit>(GroupBox7, "edt_nome_empresa", 71, 23, 298, 24);
    for (QLineEdit* edit : {edt_cod_empresa, edt_nome_empresa}) {
        edit->setReadOnly(true);
        edit->setEnabled(false);
    }
    bt_selec_empresa = make<QPushButton>(GroupBox7, "bt_selec_empresa", 373, 23, 40, 24);
    bt_selec_empresa->setText(QStringLiteral("..."));
    setHint(bt_selec_empresa, QStringLiteral("Selecionar Empresa"));
    bt_selec_empresa->setEnabled(false);

    GroupBox5 = frame(this, "GroupBox5", {432, 71, 330, 63}, QStringLiteral("Período"), frameFont);
    Label3 = make<QLabel>(GroupBox5, "Label3", 161, 28, 8, 16);
    Label3->setText(QStringLiteral("a"));

    GroupBox6 = frame(this, "GroupBox6", {768, 71, 226, 63}, QStringLiteral("Consulta"), frameFont);
    bt_listar_consultas = make<QPushButton>(GroupBox6, "bt_listar_consultas", 71, 15, 147, 42);
    bt_listar_consultas->setText(QStringLiteral("Selecionar Consulta"));
    bt_listar_consultas->setEnabled(false);

    GroupBox2 = frame(this, "GroupBox2", {8, 136, 985, 144}, QStringLiteral("Script"), frameFont);

    GroupBox4 = make<QGroupBox>(this, "GroupBox4", 8, 281, 985, 55);
    bt_consultar = make<QPushButton>(GroupBox4, "bt_consultar", 246, 5, 158, 47);
    bt_consultar->setText(QStringLiteral("Visualizar"));
    setHint(bt_consultar, QStringLiteral("Visualiza Consulta"));
    bt_consultar->setIcon(pictures::magnifier());
    bt_exportar = make<QPushButton>(GroupBox4, "bt_exportar", 410, 5, 158, 47);
    bt_exportar->setText(QStringLiteral("Exportar"));
    setHint(bt_exportar, QStringLiteral("Exporta para Excel"));
    bt_exportar->setIcon(pictures::spreadsheet());
    bt_abre_excel = make<QToolButton>(GroupBox4, "bt_abre_excel", 574, 5, 158, 47);
    bt_abre_excel->setText(QStringLiteral("Abrir Arquivo"));
    setHint(bt_abre_excel, QStringLiteral("Abrir Arquivo Exportado"));
    bt_abre_excel->setIcon(pictures::openFolder());
    bt_abre_excel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bt_abre_excel->setFocusPolicy(Qt::NoFocus);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{bt_consultar, bt_exportar, bt_abre_excel}) {
        button->setFont(tahoma(13, true));
        button->setIconSize(QSize(32, 32));
        button->setEnabled(false);
    }

    GroupBox3 = frame(this, "GroupBox3", {8, 344, 985, 238}, QStringLiteral("Consulta"), tahoma(16, true));

    // Controls placed on the window over a frame: children of the window, above the frame.
    edt_ip = make<QLineEdit>(this, "edt_ip", 31, 25, 562, 31);
    edt_ip->setPlaceholderText(QStringLiteral("IP do servidor"));
    edt_ip->setFont(tahoma(19));
    bt_conectar = make<QPushButton>(this, "bt_conectar", 629, 19, 137, 41);
    bt_conectar->setText(QStringLiteral("Conectar"));
    bt_conectar->setFont(tahoma(16, true));

    calendar_ini = make<DatePicker>(this, "calendar_ini", 447, 92, 140, 32);
    calendar_ini->setTextHint(QStringLiteral("Data Inicial"));
    calendar_fim = make<DatePicker>(this, "calendar_fim", 607, 92, 140, 32);
    calendar_fim->setTextHint(QStringLiteral("Data Final"));

    memo_consulta = make<QueryMemo>(this, "memo_consulta", 20, 160, 965, 89);
    bt_carrega_sql = make<QPushButton>(this, "bt_carrega_sql", 863, 251, 122, 25);
    bt_carrega_sql->setText(QStringLiteral("Carregar Script..."));
    bt_carrega_sql->setFont(tahoma(11, true));
    QPalette red = bt_carrega_sql->palette();
    red.setColor(QPalette::ButtonText, QColor(0xFF, 0, 0));
    bt_carrega_sql->setPalette(red);

    DBGrid1 = make<DataGrid>(this, "DBGrid1", 20, 368, 965, 201);
    DBGrid1->setFont(tahoma(11));
    DBGrid1->setResultSetModel(&DataSource1);

    Lposicaoregistro = make<QLabel>(this, "Lposicaoregistro", 8, 588, 0, 0);
    Lposicaoregistro->setFont(tahoma(19, true));
    setLabelText(Lposicaoregistro, QString());

    ProgressBar1 = make<QProgressBar>(this, "ProgressBar1", 8, 617, 984, 31);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    // A long wait for the server says so at the right of the status line, where the
    // export's texts do not reach.
    auto* notice = new WaitNotice(this);
    notice->setGeometry(592, 588, 400, 24);
    notice->setFont(tahoma(13, true));
}

// The order in which Tab visits the controls.
void TFPrinc::setTabOrder()
{
    const QList<QWidget*> order{memo_consulta,   bt_conectar,  DBGrid1,         edt_ip,
                                bt_carrega_sql,  bt_exportar,  bt_consultar,    bt_listar_consultas,
                                calendar_ini,    calendar_fim, edt_cod_empresa, edt_nome_empresa,
                                bt_selec_empresa};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void TFPrinc::connectHandlers()
{
    connect(bt_conectar, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_conectarClick));
    connect(bt_consultar, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_consultarClick));
    connect(bt_carrega_sql, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_carrega_sqlClick));
    connect(bt_listar_consultas, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_listar_consultasClick));
    connect(bt_selec_empresa, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_selec_empresaClick));
    connect(bt_exportar, &QPushButton::clicked, this, handler(this, &TFPrinc::bt_exportarClick));
    connect(bt_abre_excel, &QToolButton::clicked, this, handler(this, &TFPrinc::bt_abre_excelClick));
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TFPrinc::sessionEnding);
    FDConnection1.setLostHandler([this] { mostra_sem_conexao(); });
}

void TFPrinc::setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

// ---- The window's own handlers ----

void TFPrinc::FormCreate()
{
    edt_ip->setText(platform::fromAnsiCodePage(LeIni(QString(), QStringLiteral("IP_Servidor"))));
}

void TFPrinc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    guarded([this] { FormShow(); });
}

void TFPrinc::FormShow()
{
    bt_conectar->setFocus();
    calendar_ini->setDateTime(QDateTime::currentDateTime());
    calendar_fim->setDateTime(QDateTime::currentDateTime());
}

bool TFPrinc::FormCloseQuery()
{
    return showMessage(QStringLiteral("Deseja realmente fechar o aplicativo ?"), QStringLiteral("AVISO DO SISTEMA"),
                       kYesNoWarning)
        == kButtonYes;
}

void TFPrinc::closeEvent(QCloseEvent* event)
{
    if (!m_closeConfirmed) {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        m_closeConfirmed = true;
    }
    if (exportacao.running) {
        // The export unwinds first (its temporary file removed), then closes the window.
        exportacao.cancelRequested = true;
        event->ignore();
        return;
    }
    // A database call is cancelled and its handler unwinds before the window goes.
    if (DatabaseWaitGuard::closeAfterDatabaseCall(this)) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFPrinc::sessionEnding(QSessionManager& manager)
{
    if (!manager.allowsInteraction())
        return;
    const bool yes = FormCloseQuery();
    manager.release();
    if (!yes) {
        manager.cancel();
        return;
    }
    m_closeConfirmed = true;
    exportacao.cancelRequested = exportacao.running;
}

// ---- Connection ----

void TFPrinc::bt_conectarClick()
{
    const QString ip = text::trimControl(edt_ip->text());
    if (ip.isEmpty()) {
        showMessage(QStringLiteral("O Ip do servidor deve ser informado "), QStringLiteral("Atenção"), kOkInformation);
        return;
    }
    // An address that cannot be remembered is reported, and still tried.
    try {
        GravaIni(ip, QStringLiteral("IP_Servidor"));
    } catch (const Error& error) {
        showErrorBox(error);
    }
    conecta_postgres(edt_ip->text());
}

void TFPrinc::conecta_postgres(const QString& ip)
{
    try {
        // Whatever is open (a picker may have opened the connection with an earlier
        // address) goes first: only this attempt decides what the window shows.
        FDConnection1.close();
        definicoes.add(kDefinitionName, kDriverId, serverDefinitionLines(ip, m_porta));
        FDConnection1.setDefinitionName(kDefinitionName);
        FDConnection1.open();
        bt_conectar->setEnabled(false);
        img_online->show();
        img_offline->hide();
        setLabelText(Lon, QStringLiteral("Conectado"));
        habilita_acoes();
        bt_selec_empresa->setEnabled(true);
    } catch (const Error& error) {
        mostra_sem_conexao();
        showMessage(QStringLiteral("Sem conexão com o servidor \r\n\r\n") + error.message(), QStringLiteral("Atenção"),
                    kOkInformation);
        QCoreApplication::processEvents();
        FDConnection1.close();
    }
}

// The not-connected state: after a failed attempt, and when the connection broke later,
// so that the user can connect again.
void TFPrinc::mostra_sem_conexao()
{
    img_online->hide();
    img_offline->show();
    setLabelText(Lon, QStringLiteral("Sem Conexão"));
    bt_conectar->setEnabled(true);
    habilita_acoes();
    bt_selec_empresa->setEnabled(false);
}

// "Conectar" is disabled exactly while the window shows a connection. An export holds the
// buttons until its end, also when the connection is made again meanwhile.
void TFPrinc::habilita_acoes()
{
    const bool livre = !exportacao.running;
    const bool conectado = !bt_conectar->isEnabled();
    bt_consultar->setEnabled(livre && conectado);
    bt_listar_consultas->setEnabled(livre && conectado);
    bt_carrega_sql->setEnabled(livre);
}

// ---- Query preparation and preview ----

// The placeholders are filled into a working copy; the query box takes it only once the
// text has opened, so a click that stops leaves the box as it was and the next click
// fills in what the pickers show by then.
void TFPrinc::bt_consultarClick()
{
    if (text::trimControl(memo_consulta->text()).isEmpty()) {
        showMessage(QStringLiteral("A consulta precisa ser informada ou um script precisa ser carregado !"),
                    QStringLiteral("Aviso"), kOkWarning);
        bt_exportar->setEnabled(false);
        return;
    }
    QString consulta;
    try {
        consulta = fillPlaceholders(memo_consulta->text(),
                                    {calendar_ini->dateText(), calendar_fim->dateText(), edt_cod_empresa->text()},
                                    Regional::current());
    } catch (const DatesMissing&) {
        bt_exportar->setEnabled(false);
        throw;
    }
    runQueryText(consulta);
    calendar_ini->setEnabled(false);
    calendar_fim->setEnabled(false);
    bt_selec_empresa->setEnabled(false);
}

// Opens the filled-in text into q_consulta, once: the grid shows its rows and the export
// writes them. The previous preview stays until the new one has opened.
void TFPrinc::runQueryText(const QString& consulta)
{
    checkMemoCapacity(consulta.size());
    q_consulta.reopen(consulta);
    memo_consulta->setText(consulta);
    bt_exportar->setEnabled(true);
}

void TFPrinc::fecha_visualizacao()
{
    q_consulta.close();
    bt_exportar->setEnabled(false);
}

// ---- Script loading ----

// A cancelled dialog still captions the frame with the dialog's file name and opens the
// period and the company for a new choice, but the query, its preview and what there is
// to export stay as they were.
void TFPrinc::bt_carrega_sqlClick()
{
    const bool confirmado = OpenDialog1.execute();
    if (confirmado)
        memo_consulta->setText(readScriptFile(OpenDialog1.fileName()));
    setCaption(GroupBox2, QDir::toNativeSeparators(OpenDialog1.fileName()));
    calendar_ini->setEnabled(true);
    calendar_fim->setEnabled(true);
    bt_selec_empresa->setEnabled(true);
    if (confirmado)
        fecha_visualizacao();
}

// ---- Pickers ----

void TFPrinc::bt_listar_consultasClick()
{
    if (!bt_conectar->isEnabled())
        FConsultas->exec();
}

void TFPrinc::bt_selec_empresaClick()
{
    FEmpresa->exec();
}

// ---- Export ----

void TFPrinc::bt_exportarClick()
{
    if (q_consulta.rowCount() < 1) {
        showMessage(QStringLiteral("Sem dados para exportar, verifique a consuta!"), QStringLiteral("Aviso"),
                    kOkWarning);
        return;
    }
    // The export holds the window from the click on: a second click already on its way,
    // or one made while the export passes through the event loop, finds nothing to start.
    exportacao = ExportState{true, false};
    bt_exportar->setEnabled(false);
    habilita_acoes();
    auto* worker = new ThreadExpExcel(*this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TFPrinc::bt_abre_excelClick()
{
    const QString path = exportPath();
    // The desktop answers later; the window does not wait for it.
    platform::openDocument(path, [path](const platform::OpenFailure& failure) {
        showMessage(failure.noProgram
                        ? QStringLiteral("Nenhum programa para abrir planilhas está instalado neste computador. "
                                         "Instale um programa de planilhas que abra arquivos .xlsx e clique em "
                                         "\"Abrir Arquivo\" de novo; a planilha exportada está em \"%1\".")
                              .arg(path)
                        : QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(path, failure.reason),
                    QStringLiteral("Atenção"), kOkInformation);
    });
}

} // namespace planivo
