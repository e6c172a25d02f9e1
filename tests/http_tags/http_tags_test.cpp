// httpget and httppost run by the built engine against loopback servers:
// results in variables, the event target, failures, cancel, multipart bodies,
// downloads to a file, and the frame loop going on while a request waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "http_game.h"

namespace vantrel {
namespace {

using namespace test;

// Frames counted by a Lua frame handler into the variable `frames`.
const char* const kFrameCounter =
    "[lua]\nn = 0\n"
    "function tick(L) n = n + 1 L:tag{\"var\", name = \"frames\", data = tostring(n)} end\n"
    "function count(L) L:setEventHandler{onEnterFrame = \"tick\"} end\n"
    "[/lua]\n[calllua function=count]\n";

// Answers by path: /ok, /empty, /missing (404), /old (a redirect to /new).
void answerByPath(const std::string& request, loopback::CLoopbackConnection& connection) {
    const std::string path = requestPath(request);
    if (path == "/ok" || path == "/ok?x=1") {
        connection.send(response(200, "hello world"));
    } else if (path == "/empty") {
        connection.send(response(200, ""));
    } else if (path == "/old") {
        connection.send(response(302, "", "Location: /new\r\n"));
    } else if (path == "/new") {
        connection.send(response(200, "moved here"));
    } else if (path == "/echo") {
        connection.send(response(200, requestBody(request)));
    } else {
        connection.send(response(404, "no such page"));
    }
}

// A 4x4 opaque picture for a layer that tweens.
void writeDot(const HttpGame& game) {
    CSurface s;
    ASSERT_FALSE(s.Init(4, 4, ISurface::PIXEL_32, 0));
    for (int y = 0; y < 4; ++y) std::memset(s.GetLine(y), 0xFF, 16);
    CPng png;
    CPng::CBuffer buffer(4096);
    ASSERT_FALSE(png.Save(&s, buffer, -1));
    game.write("dot.png", std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
}

std::string getTag(const std::string& url, const std::string& extra = "") {
    return "[httpget url=\"" + url + "\" varname_code=code varname_data=data " + extra + "]\n";
}

// The result lands in the variables and the jump to `done` is taken (the
// line after the tag never runs).
TEST(HttpTags, ResultsAndJumpTarget) {
    RecordingServer server(answerByPath);
    struct Case {
        const char* name;
        std::string tag;
        std::string code, data;
    } cases[] = {
        {"GET 200", getTag(server.url("/ok?x=1"), "label=done"), "200", "hello world"},
        {"redirect followed", getTag(server.url("/old"), "label=done"), "200", "moved here"},
        {"404 with its body", getTag(server.url("/nothing"), "label=done"), "404", "no such page"},
        {"empty body completes", getTag(server.url("/empty"), "label=done"), "200", ""},
        {"POST urlencoded",
         "[httppost url=\"" + server.url("/echo") +
             "\" key0=a value0=1 key1=b value1=x%20y varname_code=code varname_data=data "
             "label=done]\n",
         "200", "a=1&b=x%20y"},
        {"URL without a path", getTag("http://127.0.0.1", "label=done"), "-1",
         "ドメインが見つからないか、不正なURLです(0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpGame game;
        auto r = game.run(c.tag +
                          "[var name=skipped data=1]\n[exit]\n*done\n[var name=jumped "
                          "data=1]\n[exit]\n");
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(var(r, "code"), c.code);
        EXPECT_EQ(var(r, "data"), c.data);
        EXPECT_EQ(var(r, "jumped"), "1");
        EXPECT_EQ(var(r, "skipped"), "<absent>");
    }
    // The POST went out with the form type.
    bool sawForm = false;
    for (const std::string& request : server.requests())
        if (request.rfind("POST /echo ", 0) == 0)
            sawForm = request.find("Content-Type: application/x-www-form-urlencoded\r\n") !=
                      std::string::npos;
    EXPECT_TRUE(sawForm);
}

// A refused connection lands in the variables as a failed send, and the
// script goes on at the call target, which returns to the line after it.
TEST(HttpTags, RefusedConnectionIsAResult) {
    uint16_t port;
    {
        RecordingServer closed(answerByPath);
        port = closed.port();
    }
    HttpGame game;
    auto r =
        game.run(getTag("http://127.0.0.1:" + std::to_string(port) + "/x", "label=sub call=1") +
                 "[var name=after data=1]\n[exit]\n*sub\n[var name=called data=1]\n[return]\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(var(r, "code"), "-2");
    EXPECT_EQ(var(r, "data").rfind("サーバとの通信に失敗しました(", 0), 0u) << var(r, "data");
    EXPECT_EQ(var(r, "called"), "1");
    EXPECT_EQ(var(r, "after"), "1");
}

// A body that trickles in keeps the request pending over many frames: the
// frame handler goes on counting and a tween started before it keeps moving.
TEST(HttpTags, FramesGoOnWhileARequestWaits) {
    RecordingServer server([](const std::string&, loopback::CLoopbackConnection& connection) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        connection.send(response(200, "late"));
    });
    HttpGame game;
    writeDot(game);
    auto r = game.run(std::string(kFrameCounter) +
                      "[lyc id=a file=dot]\n"
                      "[lytween id=a param=left from=0 to=100000 msec=100000]\n" +
                      getTag(server.url("/slow")) +
                      "[var name=framesAtEnd data=$frames]\n"
                      "[var name=info system=get_layer_info id=a]\n[exit]\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(var(r, "data"), "late");
    // 400 ms of waiting is many headless frames.
    EXPECT_GT(std::stoi(var(r, "framesAtEnd")), 5);
    // The tween went on meanwhile (one pixel per millisecond of virtual time).
    EXPECT_GT(std::stoi(var(r, "info.left")), 0) << var(r, "info.left");
}

// Setting s.http.cancel ends the wait at the next frame without storing a
// result or running the target; the request is gone, so the next tag runs.
TEST(HttpTags, CancelEndsTheWaitAndFreesTheRequest) {
    RecordingServer server(
        [](const std::string& request, loopback::CLoopbackConnection& connection) {
            if (requestPath(request) == "/slow") {
                connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
                connection.waitForClose(5000);
            } else {
                connection.send(response(200, "second"));
            }
        });
    HttpGame game;
    auto r = game.run(std::string(kFrameCounter) +
                      "[lua]\nfunction stop(L) n = n + 1 if n == 20 then "
                      "L:tag{\"var\", name = \"s.http.cancel\", data = \"1\"} end end\n"
                      "function arm(L) L:setEventHandler{onEnterFrame = \"stop\"} end\n[/lua]\n"
                      "[calllua function=arm]\n" +
                      getTag(server.url("/slow"), "label=never") +
                      "[var name=cancelled data=1]\n"
                      "[httpget url=\"" +
                      server.url("/next") +
                      "\" varname_code=code2 varname_data=data2]\n[exit]\n*never\n"
                      "[var name=targetRan data=1]\n[exit]\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(var(r, "cancelled"), "1");
    EXPECT_EQ(var(r, "code"), "<absent>");
    EXPECT_EQ(var(r, "targetRan"), "<absent>");
    EXPECT_EQ(var(r, "code2"), "200");
    EXPECT_EQ(var(r, "data2"), "second");
}

// A field and a file make a multipart body; the server sees every part byte
// for byte (the boundary is the one the content type names). A key without
// value or file is logged and left out.
TEST(HttpTags, MultipartUploadArrivesByteForByte) {
    RecordingServer server([](const std::string&, loopback::CLoopbackConnection& connection) {
        connection.send(response(200, "OK"));
    });
    HttpGame game;
    const std::string fileBytes("bin\0\r\n--\xff data", 14);
    game.write("sub/upload.bin", fileBytes);
    auto r = game.run("[httppost url=\"" + server.url("/up") +
                      "\" key0=name value0=\"a b\" key1=blob file1=sub/upload.bin key2=lonely "
                      "varname_code=code]\n[exit]\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(var(r, "code"), "200");
    EXPECT_NE(r.log.find("httppostタグ key2パラメータに対応する value2パラメータまたは "
                         "file2パラメータがありません。"),
              std::string::npos)
        << r.log;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    const std::string typeLine = "Content-Type: multipart/form-data; boundary=";
    const size_t at = request.find(typeLine);
    ASSERT_NE(at, std::string::npos) << request;
    const size_t start = at + typeLine.size();
    const std::string boundary = request.substr(start, request.find("\r\n", start) - start);
    const std::string expected = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\na b\r\n"
                                 "--" +
                                 boundary +
                                 "\r\nContent-Disposition: form-data; name=\"blob\"; "
                                 "filename=\"upload.bin\"\r\n\r\n" +
                                 fileBytes + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(requestBody(request), expected);
}

// With `filename` the body replaces the file only after a complete 200
// response; a 404 and a body cut short leave the old file as it was, and no
// partial file stays behind.
TEST(HttpTags, DownloadReplacesTheFileOnlyWhenComplete) {
    RecordingServer server(
        [](const std::string& request, loopback::CLoopbackConnection& connection) {
            const std::string path = requestPath(request);
            if (path == "/good") {
                connection.send(response(200, std::string("new\0bytes", 9)));
            } else if (path == "/cut") {
                connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
                connection.close();
            } else {
                connection.send(response(404, "missing"));
            }
        });
    struct Case {
        const char* path;
        std::string code, content;
    } cases[] = {
        {"/good", "200", std::string("new\0bytes", 9)},
        {"/gone", "404", "old"},
        {"/cut", "-3", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpGame game;
        game.write("data.bin", "old");
        auto r = game.run(getTag(server.url(c.path), "filename=data.bin") + "[exit]\n");
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(var(r, "code").substr(0, c.code.size()), c.code);
        if (c.code == "200") {
            EXPECT_EQ(var(r, "data"), "");
        }
        EXPECT_EQ(game.read("data.bin"), c.content);
        EXPECT_FALSE(std::filesystem::exists(game.path() / "data.bin.download"));
    }
}

// An https:// URL goes over TLS: with the test's authority trusted the body
// arrives; a certificate nobody vouches for fails the request.
TEST(HttpTags, HttpsUsesTls) {
    loopback::CTestCertificates certificates;
    TempDir authority;
    const std::string caFile =
        authority.write("ca.pem", certificates.authority().certificatePem).string();
    auto secure = [](loopback::CLoopbackConnection& connection) {
        std::string request;
        if (connection.readRequest(request)) connection.send(response(200, "over tls"));
    };
    loopback::CKeyPair trusted = certificates.serverCertificate("IP:127.0.0.1");
    loopback::CKeyPair untrusted = loopback::CTestCertificates::selfSigned("IP:127.0.0.1");
    {
        loopback::CLoopbackServer server(secure, &trusted);
        HttpGame game;
        auto r = game.run(getTag(server.url("/s")) + "[exit]\n", 0, caFile);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(var(r, "code"), "200");
        EXPECT_EQ(var(r, "data"), "over tls");
    }
    {
        loopback::CLoopbackServer server(secure, &untrusted);
        HttpGame game;
        auto r = game.run(getTag(server.url("/s")) + "[exit]\n", 0, caFile);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(var(r, "code").substr(0, 1), "-");
        EXPECT_NE(var(r, "data").find("(522,"), std::string::npos) << var(r, "data");
    }
}

}  // namespace
}  // namespace vantrel
