#include "controller_simulator.h"
#include "ftp_client.h"
#include "http_client.h"
#include "show_file_writer.h"
#include "simulated_controller.h"
#include "test_main.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

const QUuid projectUuid(QStringLiteral("{6fa1c1e0-0c4a-4f8e-9d51-3c2b8f0e2a17}"));

std::unique_ptr<ControllerSimulator> startSimulator(const QStringList &arguments)
{
    SimOptions options;
    QString error;
    if (!options.parse(arguments, &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    auto simulator = std::make_unique<ControllerSimulator>();
    if (!simulator->start(options, &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return simulator;
}

struct HttpAnswer
{
    bool failed = true;
    int status = 0;
    QByteArray body;
};

HttpAnswer httpGet(quint16 port, const QString &path)
{
    HttpClient client;
    QSignalSpy done(&client, &HttpClient::done);
    client.setHost(QStringLiteral("127.0.0.1"), port);
    client.get(path);
    HttpAnswer answer;
    if (!done.wait(10000))
        return answer;
    answer.failed = done.first().first().toBool();
    answer.status = client.lastStatusCode();
    answer.body = client.readAll();
    return answer;
}

QString elementText(const QByteArray &xml, const QString &tag)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QStringLiteral("<not XML>");
    const QDomNodeList nodes = document.elementsByTagName(tag);
    return nodes.size() == 1 ? nodes.at(0).toElement().text() : QStringLiteral("<missing>");
}

// Runs queued FTP commands to the end; the ids that failed, in order.
QList<int> runFtp(FtpClient &client, QStringList *events = nullptr)
{
    QList<int> failed;
    QObject context;
    QObject::connect(&client, &FtpClient::commandFinished, &context, [&](int id, bool error) {
        if (error)
            failed << id;
        if (events)
            *events << QStringLiteral("finished %1%2")
                           .arg(id)
                           .arg(error ? QStringLiteral("!") : QString());
    });
    QObject::connect(&client, &FtpClient::stateChanged, &context, [&](int state) {
        if (events)
            *events << QStringLiteral("state %1").arg(state);
    });
    QSignalSpy done(&client, &FtpClient::done);
    done.wait(15000);
    return failed;
}

int loginTo(FtpClient &client, quint16 port, const QString &password = QStringLiteral("any"))
{
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    client.rawCommand(QStringLiteral("USER rigward"));
    return client.rawCommand(QStringLiteral("PASS ") + password);
}

} // namespace

class TestControllerSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ControllerSimulator::raiseFileLimit(); }

    void statusReportsTheController_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("defaults") << QStringList() << "1"
                                  << "NX1"
                                  << "99.0.0";
        QTest::newRow("configured") << QStringList{QStringLiteral("--type"), QStringLiteral("KMA"),
                                                   QStringLiteral("--firmware=2.5.129")}
                                    << "3"
                                    << "KMA"
                                    << "2.5.129";
        QTest::newRow("wrong type")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("0:wrong-type")} << "3"
            << "KMA"
            << "99.0.0";
        QTest::newRow("wrong type, KMA configured")
            << QStringList{QStringLiteral("--type=7"), QStringLiteral("--fault"),
                           QStringLiteral("all:wrong-type")}
            << "1"
            << "NX1"
            << "99.0.0";
        QTest::newRow("old firmware")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("0:old-firmware")} << "1"
            << "NX1"
            << "1.0.0";
    }
    void statusReportsTheController()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, typeId);
        QFETCH(QString, typeName);
        QFETCH(QString, firmware);
        const auto simulator = startSimulator(arguments);
        QVERIFY(simulator);
        const HttpAnswer answer =
            httpGet(simulator->controllers().first()->httpPort(), QStringLiteral("/query/system"));
        QVERIFY(!answer.failed);
        QDomDocument document;
        QVERIFY(document.setContent(answer.body));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("response"));
        const QDomElement type =
            document.elementsByTagName(QStringLiteral("hardwareType")).at(0).toElement();
        QCOMPARE(type.attribute(QStringLiteral("id")), typeId);
        QCOMPARE(type.text(), typeName);
        QCOMPARE(QStringList({elementText(answer.body, QStringLiteral("major")),
                              elementText(answer.body, QStringLiteral("minor")),
                              elementText(answer.body, QStringLiteral("point"))})
                     .join(QLatin1Char('.')),
                 firmware);
        QCOMPARE(elementText(answer.body, QStringLiteral("serialNumber")),
                 QStringLiteral("SIM00000"));
        QCOMPARE(elementText(answer.body, QStringLiteral("cfCardSizeKb")),
                 QStringLiteral("7812500"));
        QCOMPARE(elementText(answer.body, QStringLiteral("projectUuid")), QString());
    }

    void uploadThenLaunchRunsTheProject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("general") << "upload.wr_" << ShowFileWriter::general(315, projectUuid);
        QTest::newRow("KMA") << "newshow.kma" << ShowFileWriter::kma(28, projectUuid);
    }
    void uploadThenLaunchRunsTheProject()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const auto simulator = startSimulator({});
        QVERIFY(simulator);
        const SimulatedController *controller = simulator->controllers().first();

        FtpClient client;
        QStringList listed;
        connect(&client, &FtpClient::listInfo, this,
                [&](const UrlInfo &info) { listed << info.name(); });
        loginTo(client, controller->ftpPort());
        client.put(content, name);
        client.put(QByteArray("validator"), QStringLiteral("_val_id"));
        client.list();
        client.close();
        QCOMPARE(runFtp(client), QList<int>());
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("_val_id"), name}));
        QFile stored(controller->folder() + QLatin1Char('/') + name);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), content);

        const HttpAnswer launch =
            httpGet(controller->httpPort(), QStringLiteral("/private/activate_upload"));
        QVERIFY(!launch.failed);
        QCOMPARE(QUuid::fromString(QString::fromLatin1(launch.body)), projectUuid);
        const HttpAnswer status = httpGet(controller->httpPort(), QStringLiteral("/query/system"));
        QCOMPARE(QUuid::fromString(elementText(status.body, QStringLiteral("projectUuid"))),
                 projectUuid);
        QVERIFY(!elementText(status.body, QStringLiteral("projectName")).isEmpty());
        QVERIFY(QDateTime::fromString(elementText(status.body, QStringLiteral("projectUploadDate")),
                                      QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                    .isValid());
    }

    void launchFaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("uuid"); // "project", "null", "other", or "none" (no UUID)
        QTest::newRow("refused") << QStringList{QStringLiteral("--fault=0:launch-refused")} << true
                                 << 500 << "none";
        QTest::newRow("null UUID")
            << QStringList{QStringLiteral("--fault=0:launch-null")} << true << 200 << "null";
        QTest::newRow("other project")
            << QStringList{QStringLiteral("--fault=0:launch-other")} << true << 200 << "other";
        QTest::newRow("nothing uploaded") << QStringList() << false << 404 << "none";
        QTest::newRow("normal") << QStringList() << true << 200 << "project";
    }
    void launchFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, upload);
        QFETCH(int, status);
        QFETCH(QString, uuid);
        const auto simulator = startSimulator(arguments);
        QVERIFY(simulator);
        const SimulatedController *controller = simulator->controllers().first();
        if (upload) {
            FtpClient client;
            loginTo(client, controller->ftpPort());
            client.put(ShowFileWriter::general(315, projectUuid), QStringLiteral("upload.wr_"));
            QCOMPARE(runFtp(client), QList<int>());
        }
        const HttpAnswer launch =
            httpGet(controller->httpPort(), QStringLiteral("/private/activate_upload"));
        QVERIFY(!launch.failed);
        QCOMPARE(launch.status, status);
        const QString text = QString::fromLatin1(launch.body);
        const QUuid answered = QUuid::fromString(text);
        if (uuid == QLatin1String("none"))
            QVERIFY(answered.isNull() && text != QUuid().toString());
        else if (uuid == QLatin1String("null"))
            QCOMPARE(text, QUuid().toString());
        else if (uuid == QLatin1String("other"))
            QVERIFY(!answered.isNull() && answered != projectUuid);
        else
            QCOMPARE(answered, projectUuid);
    }

    void loginRules_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password"); // empty: no PASS sent
        QTest::addColumn<QList<int>>("replies");
        QTest::newRow("any password") << QStringList() << "rigward"
                                      << "whatever" << QList<int>{331, 230};
        QTest::newRow("empty password") << QStringList() << "rigward"
                                        << " " << QList<int>{331, 230};
        QTest::newRow("password required, wrong")
            << QStringList{QStringLiteral("--fault=0:password=secret")} << "rigward"
            << "wrong" << QList<int>{331, 530};
        QTest::newRow("password required, right")
            << QStringList{QStringLiteral("--password=secret")} << "rigward"
            << "secret" << QList<int>{331, 230};
        QTest::newRow("USER answered 230") << QStringList{QStringLiteral("--fault=0:user-230")}
                                           << "rigward" << QString() << QList<int>{230};
        QTest::newRow("another user") << QStringList() << "anonymous"
                                      << "x" << QList<int>{331, 530};
    }
    void loginRules()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QList<int>, replies);
        const auto simulator = startSimulator(arguments);
        QVERIFY(simulator);
        FtpClient client;
        QList<int> codes;
        connect(&client, &FtpClient::rawCommandReply, this, [&](int code) { codes << code; });
        client.connectToHost(QStringLiteral("127.0.0.1"),
                             simulator->controllers().first()->ftpPort());
        client.rawCommand(QStringLiteral("USER ") + user);
        if (!password.isEmpty())
            client.rawCommand(QStringLiteral("PASS ") + password);
        runFtp(client);
        QCOMPARE(codes, replies);
        QCOMPARE(client.state() == FtpClient::State_LoggedIn, replies.last() == 230);
    }

    void droppedStorFailsOnceThenUploadsGoThrough()
    {
        const auto simulator =
            startSimulator({QStringLiteral("--fault"), QStringLiteral("0:drop-stor=2")});
        QVERIFY(simulator);
        const quint16 port = simulator->controllers().first()->ftpPort();
        FtpClient client;
        loginTo(client, port);
        client.put(QByteArray(1000, 'a'), QStringLiteral("first.bin"));
        const int secondId = client.put(QByteArray(200000, 'b'), QStringLiteral("second.bin"));
        QStringList events;
        QCOMPARE(runFtp(client, &events), QList<int>{secondId});
        QCOMPARE(events.last(2), (QStringList{QStringLiteral("state 0"),
                                              QStringLiteral("finished %1!").arg(secondId)}));

        FtpClient retry;
        loginTo(retry, port);
        retry.put(QByteArray(200000, 'b'), QStringLiteral("second.bin"));
        QCOMPARE(runFtp(retry), QList<int>());
        QCOMPARE(
            QFileInfo(simulator->controllers().first()->folder() + QStringLiteral("/second.bin"))
                .size(),
            200000);
    }

    void stalledStorNeverAnswers()
    {
        const auto simulator = startSimulator({QStringLiteral("--fault=0:stall-stor=1")});
        QVERIFY(simulator);
        FtpClient client;
        client.setInactivityTimeout(400);
        loginTo(client, simulator->controllers().first()->ftpPort());
        const int id = client.put(QByteArray(64 * 1024 * 1024, 'c'), QStringLiteral("clip.bin"));
        QCOMPARE(runFtp(client), QList<int>{id});
        QCOMPARE(client.state(), FtpClient::State_Unconnected);
    }

    void slowLinkHoldsItsSpeed()
    {
        const auto simulator = startSimulator({QStringLiteral("--fault=0:slow=100000")});
        QVERIFY(simulator);
        FtpClient client;
        loginTo(client, simulator->controllers().first()->ftpPort());
        QCOMPARE(runFtp(client), QList<int>());
        QElapsedTimer timer;
        timer.start();
        client.put(QByteArray(60000, 'd'), QStringLiteral("clip.bin"));
        QCOMPARE(runFtp(client), QList<int>());
        // 60 kB at 100 kB/s: not before half a second, give or take a tick.
        QVERIFY2(timer.elapsed() >= 400, qPrintable(QString::number(timer.elapsed())));
    }

    void curlUploadsAndDownloads()
    {
        const auto simulator = startSimulator({});
        QVERIFY(simulator);
        const SimulatedController *controller = simulator->controllers().first();
        QTemporaryDir local;
        const QString path = local.filePath(QStringLiteral("upload.wr_"));
        const QByteArray content =
            ShowFileWriter::general(315, projectUuid) + QByteArray(300000, 'e');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QString base =
            QStringLiteral("ftp://rigward:any@127.0.0.1:%1/").arg(controller->ftpPort());

        auto curl = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS")} + arguments);
            // The simulator runs in this thread: keep its event loop turning.
            QElapsedTimer timer;
            timer.start();
            while (process.state() != QProcess::NotRunning && timer.elapsed() < 15000)
                QTest::qWait(20);
            return process.exitCode() == 0
                       ? process.readAllStandardOutput()
                       : QByteArray("curl failed: ") + process.readAllStandardError();
        };
        QCOMPARE(curl({QStringLiteral("-T"), path, base}), QByteArray());
        QFile stored(controller->folder() + QStringLiteral("/upload.wr_"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll() == content);
        QVERIFY(curl({base + QStringLiteral("upload.wr_")}) == content);
        QVERIFY(curl({base}).contains(" upload.wr_"));
        QCOMPARE(curl({QStringLiteral("http://127.0.0.1:%1/private/activate_upload")
                           .arg(controller->httpPort())}),
                 projectUuid.toString().toLatin1());
        QVERIFY(
            curl({QStringLiteral("http://127.0.0.1:%1/query/system").arg(controller->httpPort())})
                .contains("<serialNumber>SIM00000</serialNumber>"));
    }

    void holdsTheLargestSite()
    {
        const auto simulator = startSimulator({QStringLiteral("--count"), QStringLiteral("1024")});
        QVERIFY(simulator);
        QSet<quint16> ports;
        for (const SimulatedController *controller : simulator->controllers())
            ports << controller->httpPort() << controller->ftpPort();
        QCOMPARE(ports.size(), 2048);
        const SimulatedController *last = simulator->controllers().last();
        const HttpAnswer answer = httpGet(last->httpPort(), QStringLiteral("/query/system"));
        QCOMPARE(elementText(answer.body, QStringLiteral("serialNumber")),
                 QStringLiteral("SIM01023"));
        FtpClient client;
        loginTo(client, last->ftpPort());
        QCOMPARE(runFtp(client), QList<int>());
    }

    void optionErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("count 0") << QStringList{QStringLiteral("-n"), QStringLiteral("0")};
        QTest::newRow("count 1025") << QStringList{QStringLiteral("--count=1025")};
        QTest::newRow("count missing") << QStringList{QStringLiteral("--count")};
        QTest::newRow("fault beyond the count")
            << QStringList{QStringLiteral("--fault=1:user-230")};
        QTest::newRow("fault range upside down") << QStringList{
            QStringLiteral("-n"), QStringLiteral("4"), QStringLiteral("--fault=3-1:user-230")};
        QTest::newRow("unknown fault") << QStringList{QStringLiteral("--fault=0:explode")};
        QTest::newRow("fault without index") << QStringList{QStringLiteral("--fault=user-230")};
        QTest::newRow("drop without number") << QStringList{QStringLiteral("--fault=0:drop-stor")};
        QTest::newRow("bad firmware") << QStringList{QStringLiteral("--firmware=1.2.300")};
        QTest::newRow("bad type") << QStringList{QStringLiteral("--type=13")};
        QTest::newRow("ports beyond 65535") << QStringList{
            QStringLiteral("-n"), QStringLiteral("10"), QStringLiteral("--base-port=65530")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
    }
    void optionErrors()
    {
        QFETCH(QStringList, arguments);
        SimOptions options;
        QString error;
        QVERIFY(!options.parse(arguments, &error));
        QVERIFY(!error.isEmpty());
    }

    void faultSelectorsPickControllers()
    {
        SimOptions options;
        QString error;
        QVERIFY(
            options.parse({QStringLiteral("-n"), QStringLiteral("5"), QStringLiteral("--fault"),
                           QStringLiteral("1-3:user-230"), QStringLiteral("--fault=all:slow=10"),
                           QStringLiteral("--fault=4:password=p")},
                          &error));
        QList<bool> at230;
        for (const SimControllerConfig &config : options.controllers)
            at230 << config.loggedInAtUser;
        QCOMPARE(at230, (QList<bool>{false, true, true, true, false}));
        QCOMPARE(options.controllers.at(0).bytesPerSecond, 10);
        QCOMPARE(options.controllers.at(4).password, QStringLiteral("p"));
    }

    void theExecutableListsItsPortsAndStopsOnSignal()
    {
        QTemporaryDir folder;
        const QString portsFile = folder.filePath(QStringLiteral("ports.json"));
        QProcess process;
        process.start(TestEnvironment::binDir() + QStringLiteral("/rigwarden-sim"),
                      {QStringLiteral("--json"), QStringLiteral("-n"), QStringLiteral("2"),
                       QStringLiteral("--ports-file"), portsFile, QStringLiteral("--root"),
                       folder.filePath(QStringLiteral("root"))});
        QVERIFY(process.waitForReadyRead(10000));
        const QByteArray line = process.readLine();
        const QJsonObject listing = QJsonDocument::fromJson(line).object();
        const QJsonArray controllers = listing.value(QStringLiteral("controllers")).toArray();
        QCOMPARE(controllers.size(), 2);
        QFile file(portsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), line);
        const quint16 httpPort = static_cast<quint16>(
            controllers.at(1).toObject().value(QStringLiteral("http")).toInt());
        const HttpAnswer answer = httpGet(httpPort, QStringLiteral("/query/system"));
        QCOMPARE(elementText(answer.body, QStringLiteral("serialNumber")),
                 QStringLiteral("SIM00001"));
        QVERIFY(QFileInfo(controllers.at(1).toObject().value(QStringLiteral("folder")).toString())
                    .isDir());

        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void theExecutableExplainsItself()
    {
        QProcess process;
        process.start(TestEnvironment::binDir() + QStringLiteral("/rigwarden-sim"),
                      {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray help = process.readAllStandardOutput();
        for (const char *word :
             {"--count", "--base-port", "--ports-file", "--json", "--root", "wrong-type",
              "old-firmware", "password=", "user-230", "launch-refused", "launch-null",
              "launch-other", "drop-stor", "stall-stor", "slow="})
            QVERIFY2(help.contains(word), word);

        process.start(TestEnvironment::binDir() + QStringLiteral("/rigwarden-sim"),
                      {QStringLiteral("--fault=3:user-230")});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().startsWith("rigwarden-sim: --fault"));
    }
};

RW_TEST_MAIN(TestControllerSimulator)
#include "tst_controller_simulator.moc"
