#pragma once
// Writes every row of a dataset's current order and filter to a CSV file the way Spanish
// spreadsheets read it: RFC 4180 quoting, UTF-8 (with its byte-order mark), ";" between values,
// "," as the decimal mark, CRLF line ends, the column names first. Binary columns are left out.
// The rows stream through a statement of their own, never all in memory, and the file appears
// only when complete: a cancelled or failed export leaves nothing behind. Owns nothing.

#include <QString>
#include <QStringList>
#include <functional>

class Dataset;

// The fields an export writes: every field of the dataset but binary ones, in field order.
QStringList ExportedFields(const Dataset& dataset);

// progress(rows written so far) is called now and then; it returns false to cancel. Returns
// the rows written, or -1 when cancelled. Errors (the database, the file) raise DatabaseError;
// for the file its Spanish message says the cause (a full disk, a folder that takes no new
// files, a read-only file) and what to do.
qint64 ExportCsv(Dataset& dataset, const QString& path,
                 const std::function<bool(qint64)>& progress = {});
