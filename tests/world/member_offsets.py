# Prints, for each type named in TYPES (set before this script runs), every
# data member the debug information gives it, its bases' members flattened
# in at their places: one line "<type> <offset> <size> <member>" a member.
# The offsets are the compiler's own, whatever the member lists say.
import gdb


def members(type_, base, out):
    for field in type_.strip_typedefs().fields():
        try:
            offset = base + field.bitpos // 8
        except AttributeError:
            continue  # a static member
        if field.is_base_class:
            members(field.type, offset, out)
        elif not field.artificial:
            out.append((offset, field.type.strip_typedefs().sizeof, field.name))


for name in TYPES.split():
    found = []
    members(gdb.lookup_type(name), 0, found)
    for offset, size, member in found:
        print("%s %d %d %s" % (name, offset, size, member))
