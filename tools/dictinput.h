#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

// Readers for the maker's input formats. Each hands the entries to the sink in input
// order; a bad line throws TInputError naming the file and line. A TJetValueError or
// TJetSizeError from the sink becomes a TInputError at the line that produced the entry.

class TInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TEntrySink = std::function<void(const QString& headword, const QString& meaning)>;

// UTF-8, one entry a line: headword, TAB, meaning. In the meaning \n, \t and \\ stand for
// newline, tab and backslash. Empty lines are skipped; a CR before the line end is dropped.
void readTsv(const QString& path, const TEntrySink& sink);

// A dictd dictionary: the .index file, with X.dict or X.dict.dz beside it (X.index). The
// 00database entries are skipped; an article's trailing line breaks are dropped.
void readDictd(const QString& indexPath, const TEntrySink& sink);
