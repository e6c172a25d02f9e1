/* A native module for the `callnative` tests. Every function takes a text and
   returns a text that the caller hands back to Delete. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* copyText(const char* text) {
#ifdef TEST_NATIVE_WITHOUT_DELETE
    /* Nobody can give memory back to this module: answer with static text. */
    static char kept[64];
    snprintf(kept, sizeof kept, "%s", text);
    return kept;
#else
    char* p = malloc(strlen(text) + 1);
    if (p) strcpy(p, text);
    return p;
#endif
}

const char* echo(const char* param) {
    return copyText(param);
}

/* The number in `param` plus one. */
const char* inc(const char* param) {
    char text[32];
    snprintf(text, sizeof text, "%ld", strtol(param, NULL, 10) + 1);
    return copyText(text);
}

/* How often it was called in this process. The module is unloaded after every
   call, so the count lives in the environment. */
const char* count(const char* param) {
    (void)param;
    const char* held = getenv("VANTREL_TEST_COUNT");
    long n = held ? strtol(held, NULL, 10) + 1 : 1;
    char text[32];
    snprintf(text, sizeof text, "%ld", n);
    setenv("VANTREL_TEST_COUNT", text, 1);
    return copyText(text);
}

const char* nothing(const char* param) {
    (void)param;
    return NULL;
}

#ifndef TEST_NATIVE_WITHOUT_DELETE
void Delete(const char* result) {
    free((void*)result);
}
#endif
