/* A qemu-user plugin (plugin API v1, Debian 12's qemu 7.2) for where an ARM
 * program's instructions go: it counts the instructions executed in each
 * translated block. When the program writes to descriptor -1000 - start
 * (the resident decoder's mark of a request's start) the counts start
 * again; at a write to -1000 - end (its answer) they are written to
 * prefix<N>.txt, one "address count" line per block, N counting the
 * requests from 1. At exit the counts since the last mark go to
 * prefix0.txt. Options: prefix=, start=, end= (scripts/device-profile
 * passes the marks' numbers from tools/decoder_marks.h). */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
__attribute__((visibility("default"))) int qemu_plugin_version = 1;
typedef struct qemu_info_t {
    const char *target_name;
    struct { int min; int cur; } version;
    bool system_emulation;
    union { struct { int smp_vcpus; int max_vcpus; } system; };
} qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num,
                                              uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5,
                                              uint64_t a6, uint64_t a7, uint64_t a8);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);

#define BLOCKS 65536
struct block { uint64_t address, instructions, executed; };
static struct block blocks[BLOCKS];
static char prefix[4096] = "profile-";
static int requests = 0;
static int start_mark = -1, end_mark = -1;

static void executed(unsigned int vcpu, void *data)
{
    struct block *b = data;
    b->executed += b->instructions;
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    uint64_t address = qemu_plugin_tb_vaddr(tb);
    size_t slot = (address >> 2) % BLOCKS;
    for (size_t probes = 0; blocks[slot].address != 0 && blocks[slot].address != address && probes < BLOCKS; ++probes)
        slot = (slot + 1) % BLOCKS;
    blocks[slot].address = address;
    blocks[slot].instructions = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, executed, QEMU_PLUGIN_CB_NO_REGS, &blocks[slot]);
}

static void write_counts(int which)
{
    char name[4200];
    snprintf(name, sizeof name, "%s%d.txt", prefix, which);
    FILE *out = fopen(name, "w");
    if (out == NULL)
        return;
    for (size_t i = 0; i < BLOCKS; ++i)
        if (blocks[i].executed != 0)
            fprintf(out, "%08llx %llu\n", (unsigned long long)blocks[i].address,
                    (unsigned long long)blocks[i].executed);
    fclose(out);
}

static void system_call(qemu_plugin_id_t id, unsigned int vcpu, int64_t number, uint64_t a1, uint64_t a2,
                        uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8)
{
    /* write(2) on ARM; the marks' descriptors */
    if (number != 4 || (int32_t)a1 > -1000)
        return;
    int mark = -(int32_t)a1 - 1000;
    if (mark == start_mark)
        for (size_t i = 0; i < BLOCKS; ++i)
            blocks[i].executed = 0;
    else if (mark == end_mark)
        write_counts(++requests);
}

static void finished(qemu_plugin_id_t id, void *data)
{
    write_counts(0);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                                               int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "prefix=", 7) == 0)
            snprintf(prefix, sizeof prefix, "%s", argv[i] + 7);
        else if (strncmp(argv[i], "start=", 6) == 0)
            start_mark = atoi(argv[i] + 6);
        else if (strncmp(argv[i], "end=", 4) == 0)
            end_mark = atoi(argv[i] + 4);
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_vcpu_syscall_cb(id, system_call);
    qemu_plugin_register_atexit_cb(id, finished, NULL);
    return 0;
}
