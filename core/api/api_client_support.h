#pragma once

// Small shared pieces of the endpoint methods of ApiClient.

#include "core/api/http_types.h"

#include <QString>

#include <optional>

namespace velquin::api_detail {

using Query = QList<QPair<QString, QString>>;

// A request of the API without a body ("no body at all"); give one with withBody.
http::Request request(const char* method, QString path, Query query = {});
http::Request withBody(http::Request request, Json body);
// A JSON body sent as the writer's text, byte for byte (a fixed key order).
http::Request withText(http::Request request, QByteArray text);

// The decoded answer as a JSON object; anything else is a JsonTypeError.
Json objectBody(const http::Response& response);
// The same, but an answer without a body reads as an empty object.
Json objectOrEmpty(const http::Response& response);
// The decoded answer as a JSON list; anything else is a JsonTypeError.
Json listBody(const http::Response& response);

void addIfGiven(Query& query, const char* key, const std::optional<QString>& value);
void addIfNonEmpty(Query& query, const char* key, const QString& value);
void putIfNonEmpty(Json& body, const char* key, const QString& value);

// The single multipart "file" part of an upload, read before anything is sent.
// Throws UploadFileError when the file cannot be read.
http::MultipartBody fileUpload(const QString& filePath, const QString& fileName);

} // namespace velquin::api_detail
