/*
 * Builds the requests that endpoint methods send and checks the answers they get back. A request
 * starts without a body and passes by value through at most one body step, as decoded JSON or as
 * finished text. The answer helpers test the JSON's shape before returning a copy, so callers can
 * index it without checking again.
 */
#include "core/api/api_client_support.h"

#include "core/api/api_client.h"

#include <QFile>
#include <QFileInfo>

namespace velquin::api_detail {

http::Request request(const char* method, QString path, Query query) {
    http::Request r;
    r.method = QString::fromLatin1(method);
    r.path = std::move(path);
    r.query = std::move(query);
    return r;
}

http::Request withBody(http::Request request, Json body) {
    request.body = std::move(body);
    return request;
}

http::Request withText(http::Request request, QByteArray text) {
    request.rawBody = std::move(text);
    request.rawContentType = QStringLiteral("application/json");
    return request;
}

Json objectBody(const http::Response& response) {
    wire::requireObject(response.body, "answer");
    return response.body;
}

// The null test comes first because objectBody takes objects only and would throw on a missing
// body.
Json objectOrEmpty(const http::Response& response) {
    if (response.body.is_null()) {
        return Json::object();
    }
    return objectBody(response);
}

Json listBody(const http::Response& response) {
    if (!response.body.is_array()) {
        throw JsonTypeError("answer is not a JSON list");
    }
    return response.body;
}

// A value that is present but empty is still sent as an empty parameter, unlike in addIfNonEmpty.
void addIfGiven(Query& query, const char* key, const std::optional<QString>& value) {
    if (value) {
        query.append({QString::fromLatin1(key), *value});
    }
}

void addIfNonEmpty(Query& query, const char* key, const QString& value) {
    if (!value.isEmpty()) {
        query.append({QString::fromLatin1(key), value});
    }
}

void putIfNonEmpty(Json& body, const char* key, const QString& value) {
    if (!value.isEmpty()) {
        body[key] = value.toStdString();
    }
}

http::MultipartBody fileUpload(const QString& filePath, const QString& fileName) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw UploadFileError(filePath);
    }
    http::MultipartBody body;
    // Without a given name the last part of the path is used: "/tmp/a.png" uploads as "a.png".
    body.files.push_back({QStringLiteral("file"),
                          fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName, file.readAll(),
                          QString()});
    return body;
}

} // namespace velquin::api_detail
