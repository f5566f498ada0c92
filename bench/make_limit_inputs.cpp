// Writes the large inputs that bench/measure_limits.sh reads: EDLs and bin
// tables from the benchmark generators, and texts with one very long line.
//   make_limit_inputs edl EVENTS FILE
//   make_limit_inputs bin ROWS FILE
//   make_limit_inputs edl-line BYTES FILE   an EDL whose name comment is one line of BYTES
//   make_limit_inputs bin-line BYTES FILE   a bin table whose one row is a line of BYTES

#include "support/bin_generator.h"
#include "support/edl_generator.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: make_limit_inputs edl|bin|edl-line|bin-line COUNT FILE\n");
    return 2;
}

/// A clip name of @p bytes characters: versioned shot names joined by
/// underscores, with no whitespace, so that every name rule runs its course.
QByteArray long_name(qsizetype bytes)
{
    QByteArray name;
    name.reserve(bytes);
    while (name.size() < bytes)
        name += "SH010_COMP_v014.";
    name.truncate(bytes - 5);
    name += "_v014";
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const std::string kind = argv[1];
    const auto count = std::strtoull(argv[2], nullptr, 10);
    QByteArray bytes;
    if (kind == "edl")
        bytes = kestrin::bench::generate_edl(count, 1);
    else if (kind == "bin")
        bytes = kestrin::bench::generate_bin(count, 1);
    else if (kind == "edl-line")
        bytes = "TITLE: LONG LINE\nFCM: NON-DROP FRAME\n\n"
                "001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                "* FROM CLIP NAME: " + long_name(qsizetype(count)) + "\n";
    else if (kind == "bin-line")
        bytes = "Name\tTape\n" + long_name(qsizetype(count)) + "\tT1\n";
    else
        return usage();

    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
