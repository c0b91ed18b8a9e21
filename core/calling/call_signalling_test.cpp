#include "core/calling/call_signalling.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(CallSignallingTest, IceServerAddressesBecomeWhatTheMediaStackTakes) {
    struct Row {
        const char* url;
        std::optional<QString> stun;
        std::optional<QString> turn;
    } rows[] = {
        {"stun:stun.example.net:3478", QStringLiteral("stun://stun.example.net:3478"), std::nullopt},
        {"stun://stun.example.net", QStringLiteral("stun://stun.example.net"), std::nullopt},
        {"stun:[2001:db8::1]:3478", QStringLiteral("stun://[2001:db8::1]:3478"), std::nullopt},
        {"turn:turn.example.net:3478?transport=udp", std::nullopt,
         QStringLiteral("turn://u%40x:p%3Aw%2F@turn.example.net:3478?transport=udp")},
        {"turns:turn.example.net:5349", std::nullopt,
         QStringLiteral("turns://u%40x:p%3Aw%2F@turn.example.net:5349")},
        // Text that would move the credentials to another host or path.
        {"turn:evil@turn.example.net:3478", std::nullopt, std::nullopt},
        {"turn:turn.example.net/other:3478", std::nullopt, std::nullopt},
        {"turn:turn.example.net:3478?transport=udp&x=@evil", std::nullopt, std::nullopt},
        {"stun:stun.example.net?transport=udp", std::nullopt, std::nullopt},
        {"stun:", std::nullopt, std::nullopt},
        {"http://stun.example.net", std::nullopt, std::nullopt},
        {"turn:host name:3478", std::nullopt, std::nullopt},
        {"turns:turn..example.net:5349", std::nullopt, std::nullopt},
        {"turn:9", std::nullopt, std::nullopt},
        {"stun:[2001:db8::zz]:3478", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const QString url = QString::fromUtf8(row.url);
        EXPECT_EQ(stunServerUri(url), row.stun);
        const std::optional<QString> turn = turnServerUri(url, QStringLiteral("u@x"), QStringLiteral("p:w/"));
        EXPECT_EQ(turn, row.turn);
        if (turn) {
            const QUrl parsed(*turn, QUrl::StrictMode);
            EXPECT_EQ(parsed.host(), QStringLiteral("turn.example.net"));
            EXPECT_EQ(parsed.userName(QUrl::FullyDecoded), QStringLiteral("u@x"));
            EXPECT_EQ(parsed.password(QUrl::FullyDecoded), QStringLiteral("p:w/"));
        }
    }
}

TEST(CallSignallingTest, TheServiceAnswerAndCandidatesAreReadStrictly) {
    EXPECT_EQ(remoteAnswerFrom({{"sdp", "v=0\r\n"}})->type, QStringLiteral("answer"));
    EXPECT_EQ(remoteAnswerFrom({{"sdp", "v=0\r\n"}, {"sdp_type", "answer"}})->sdp, QStringLiteral("v=0\r\n"));
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", "v=0\r\n"}, {"sdp_type", "offer"}})) << "our offer gets an answer";
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", ""}}));
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", 7}}));

    const IceCandidate full =
        serverIceCandidateFrom({{"candidate", "candidate:1 1 udp 1 192.0.2.1 5000 typ host"},
                                {"sdp_mid", "0"},
                                {"sdp_mline_index", 1}});
    EXPECT_EQ(full.sdpMid, std::optional(QStringLiteral("0")));
    EXPECT_EQ(full.sdpMLineIndex, std::optional(1));
    EXPECT_FALSE(serverIceCandidateFrom({{"candidate", "c"}, {"sdp_mline_index", -1}}).sdpMLineIndex);
    EXPECT_FALSE(serverIceCandidateFrom({{"candidate", "c"}, {"sdp_mline_index", 5000}}).sdpMLineIndex);
    EXPECT_TRUE(serverIceCandidateFrom(Json::object()).candidate.isEmpty()) << "the end of the candidates";

    const std::vector<IceServer> servers = iceServersFrom(
        Json::array({{{"urls", "stun:a"}},
                     {{"urls", {"turn:b", 3, "turns:c"}}, {"username", "u"}, {"credential", "p"}},
                     {{"urls", Json::array()}},
                     "stray",
                     {{"username", "u"}}}));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1].urls, (QStringList{QStringLiteral("turn:b"), QStringLiteral("turns:c")}));
    EXPECT_EQ(servers[1].credential, QStringLiteral("p"));
    EXPECT_TRUE(iceServersFrom(Json::object()).empty());

    EXPECT_EQ(maskIcePassword(QStringLiteral("a=ice-ufrag:x\r\na=ice-pwd:secret\r\n")),
              QStringLiteral("a=ice-ufrag:x\r\na=ice-pwd:***\r\n"));
}

TEST(CallSignallingTest, TheOpusFormatComesFromTheSectionThatCarriesIt) {
    using Params = std::vector<std::pair<QString, QString>>;
    const QString browser = QStringLiteral("v=0\r\n"
                                           "m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0\r\n"
                                           "a=rtpmap:111 opus/48000/2\r\n"
                                           "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
                                           "a=rtpmap:63 red/48000/2\r\n");
    const struct {
        const char* name;
        QString sdp;
        std::optional<OpusFormat> format;
    } rows[] = {
        {"a browser's numbering", browser,
         OpusFormat{0, 111, Params{{"minptime", "10"}, {"useinbandfec", "1"}}}},
        {"another stack's numbering, upper case, no parameters",
         QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 96\na=rtpmap:96 OPUS/48000/2\n"), OpusFormat{0, 96, {}}},
        {"the section's order of preference decides",
         QStringLiteral("m=audio 9 RTP/SAVPF 100 96\na=rtpmap:96 opus/48000/2\na=rtpmap:100 opus/48000/2\n"
                        "a=fmtp:100 stereo=1\n"),
         OpusFormat{0, 100, Params{{"stereo", "1"}}}},
        {"video first, audio second",
         QStringLiteral("m=video 9 RTP/SAVPF 97\na=rtpmap:97 VP8/90000\n"
                        "m=audio 9 RTP/SAVPF 98\na=rtpmap:98 opus/48000/2\n"),
         OpusFormat{1, 98, {}}},
        {"a turned-down section is skipped",
         QStringLiteral("m=audio 0 RTP/SAVPF 96\na=rtpmap:96 opus/48000/2\n"
                        "m=audio 9 RTP/SAVPF 97\na=rtpmap:97 opus/48000/2\n"),
         OpusFormat{1, 97, {}}},
        {"parameters that could not stand as written are left out",
         QStringLiteral("m=audio 9 RTP/SAVPF 96\na=rtpmap:96 opus/48000/2\n"
                        "a=fmtp:96 minptime=10; bad key=1;ssrc\"x=2;maxplaybackrate=48000\n"),
         OpusFormat{0, 96, Params{{"minptime", "10"}, {"maxplaybackrate", "48000"}}}},
        {"Opus at another rate", QStringLiteral("m=audio 9 RTP/SAVPF 96\na=rtpmap:96 opus/16000\n"),
         std::nullopt},
        {"listed in an rtpmap only", QStringLiteral("m=audio 9 RTP/SAVPF 0\na=rtpmap:96 opus/48000/2\n"),
         std::nullopt},
        {"a payload number out of range",
         QStringLiteral("m=audio 9 RTP/SAVPF 300\na=rtpmap:300 opus/48000/2\n"), std::nullopt},
        {"no sections", QStringLiteral("v=0\r\na=rtpmap:96 opus/48000/2\r\n"), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(opusFormatIn(row.sdp), row.format) << row.name;
    }
}

} // namespace
} // namespace velquin
