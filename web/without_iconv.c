// The page's module converts no character set: its text and everything it
// writes are UTF-8, which the library passes through without iconv. musl's
// iconv would bring some 250 kB of charset tables to every visitor, so the
// page has this one instead, which knows no charset, as a system's iconv
// lacking one answers. The library then finds no character GBK writes in
// one byte above ASCII, as glibc's GBK, which charart-cli uses, finds none.
#include <errno.h>
#include <iconv.h>

iconv_t iconv_open(const char* to, const char* from)
{
    (void)to;
    (void)from;
    errno = EINVAL;
    return (iconv_t)-1;
}

size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    (void)cd;
    (void)in;
    (void)inLeft;
    (void)out;
    (void)outLeft;
    errno = EBADF;
    return (size_t)-1;
}

int iconv_close(iconv_t cd)
{
    (void)cd;
    return 0;
}
