// unison against a save-data service on loopback: downloads and uploads, the
// service's refusals, and answers that must leave the player's save alone.
#include <gtest/gtest.h>

#include "http_game.h"

namespace vantrel {
namespace {

using namespace test;

const char* const kSaveFile = "save1.dat";
const std::string kOldSave("old save\0bytes", 14);

// A service whose info and download answers are given; uploads get "OK".
RecordingServer::Respond service(std::string info, std::string down) {
    return [info, down](const std::string& request, loopback::CLoopbackConnection& connection) {
        const std::string path = requestPath(request);
        if (path.find("mode=info") != std::string::npos) {
            connection.send(response(200, info));
        } else if (path.find("mode=down") != std::string::npos) {
            connection.send(down);
            connection.close();
        } else {
            connection.send(response(200, "OK"));
        }
    };
}

std::string unisonTag(const RecordingServer& server) {
    return "[unison file=" + std::string(kSaveFile) + " server=\"" + server.url("/sync") +
           "\" appname=game id=player pass=secret%word]\n[exit]\n";
}

// A newer copy on the service replaces the save, also when there is none yet;
// the query carries the names URL-encoded.
TEST(Unison, DownloadsANewerSave) {
    for (bool hadSave : {true, false}) {
        SCOPED_TRACE(hadSave);
        RecordingServer server(service("OK,2000000000", response(200, "server save")));
        HttpGame game;
        if (hadSave) game.write(kSaveFile, kOldSave);
        auto r = game.run(unisonTag(server));
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(game.read(kSaveFile), "server save");
        EXPECT_EQ(var(r, "s.result"), "<absent>");
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requestPath(requests[0]),
                  "/sync?mode=info&appname=game&id=player&pass=secret%25word&filename=save1.dat");
        EXPECT_EQ(requestPath(requests[1]).rfind("/sync?mode=down&", 0), 0u);
    }
}

// An older copy on the service gets the local save as a multipart upload.
TEST(Unison, UploadsANewerLocalSave) {
    RecordingServer server(service("OK,1", ""));
    HttpGame game;
    game.write(kSaveFile, kOldSave);
    auto r = game.run(unisonTag(server));
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(var(r, "s.result"), "<absent>");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& upload = requests[1];
    EXPECT_EQ(upload.rfind("POST /sync HTTP/1.1\r\n", 0), 0u) << upload;
    const std::string body = requestBody(upload);
    for (const std::string& part : {std::string("name=\"mode\"\r\n\r\nup\r\n"),
                                    std::string("name=\"pass\"\r\n\r\nsecret%word\r\n"),
                                    std::string("name=\"filename\"\r\n\r\nsave1.dat\r\n"),
                                    "name=\"file\"; filename=\"save1.dat\"\r\nContent-Type: "
                                    "application/octet-stream\r\n\r\n" +
                                        kOldSave + "\r\n"})
        EXPECT_NE(body.find(part), std::string::npos) << part;
    EXPECT_NE(body.find("name=\"filetime\"\r\n\r\n1"), std::string::npos);
    EXPECT_EQ(game.read(kSaveFile), kOldSave);
}

// Refusals and broken downloads: the message lands in s.result and the log
// (never the password), and the save stays byte for byte.
TEST(Unison, FailuresLeaveTheSaveAlone) {
    const std::string transfer = "サーバとの通信中に問題が発生しました";
    struct Case {
        const char* name;
        std::string info, down, message;
    } cases[] = {
        {"service says NG", "NG,wrong password", "", "wrong password"},
        {"garbled info", "maybe", "", "情報取得中にサーバが不正な応答を返しました"},
        {"NG without a message", "NG,", "", "情報取得中にサーバが不正な応答を返しました"},
        {"500", "OK,2000000000", response(500, "oops"), transfer},
        {"truncated body", "OK,2000000000",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf a save", transfer},
        {"empty body", "OK,2000000000", response(200, ""), transfer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServer server(service(c.info, c.down));
        HttpGame game;
        game.write(kSaveFile, kOldSave);
        auto r = game.run(unisonTag(server));
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(game.read(kSaveFile), kOldSave);
        EXPECT_EQ(var(r, "s.result"), c.message);
        EXPECT_NE(r.log.find("[unison] " + c.message), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("secret"), std::string::npos) << r.log;
    }
}

}  // namespace
}  // namespace vantrel
