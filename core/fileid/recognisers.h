// Format tests too irregular for the rule language: each follows record chains, sums a checksum, scans text for
// a word processor's traits or walks compressed data, and answers one of a small family of ids or nothing.
#pragma once

#include <optional>

#include "core/fileid/probe.h"
#include "vistrel/formats.h"

namespace vistrel::fileid {

using Answer = std::optional<FormatId>;

// Word processors.
Answer wordstar4(Probe& probe);
Answer multiMate(Probe& probe);
Answer multiMateNote(Probe& probe);
Answer wordMarc(Probe& probe);
Answer navyDif(Probe& probe);
Answer volkswriter(Probe& probe);
Answer decDx30(Probe& probe);
Answer decDx31(Probe& probe);
Answer wangIwp(Probe& probe);
Answer dcaSprintXyWrite(Probe& probe);
Answer wordPerfect42(Probe& probe);

// Databases and worksheets.
Answer smartWare(Probe& probe);
Answer dBase(Probe& probe);
Answer paradox(Probe& probe);
Answer rBaseSystemV(Probe& probe);
Answer rBaseFile1(Probe& probe);
Answer rBaseFile3(Probe& probe);
// Continues from where its rule left the file, behind the first four bytes of the first record.
Answer genericWorksheet(Probe& probe);
// A compound file without a class id whose directory names a workbook stream.
Answer excelBookStream(Probe& probe);

// Pictures.
Answer fax(Probe& probe);
Answer windowsIcon(Probe& probe);
Answer gemImage(Probe& probe);
Answer macPaint(Probe& probe);
Answer cgm(Probe& probe);

}  // namespace vistrel::fileid
