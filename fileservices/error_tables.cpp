#include "fileservices/error_tables.h"

namespace {

const int16_t kErrorTable[34] = {
    0,    //  0 no error                                 -> no error
    127,  //  1 DOS: invalid function                    -> other error
    53,   //  2 DOS: file not found                      -> file not found
    76,   //  3 DOS: path not found                      -> path not found
    78,   //  4 DOS: too many open files                 -> too many open files
    75,   //  5 DOS: access denied                       -> path/file access error
    52,   //  6 DOS: invalid handle (or refused handle)  -> bad file name or number
    127,  //  7 DOS: memory control blocks destroyed     -> other error
    127,  //  8 DOS: insufficient memory                -> other error
    127,  //  9 DOS: invalid memory block address       -> other error
    127,  // 10 DOS: invalid environment                 -> other error
    127,  // 11 DOS: invalid format                      -> other error
    127,  // 12 DOS: invalid access code                 -> other error
    127,  // 13 DOS: invalid data                        -> other error
    127,  // 14 DOS: reserved                            -> other error
    77,   // 15 DOS: invalid drive                       -> invalid drive
    75,   // 16 DOS: attempt to remove current directory -> path/file access error
    74,   // 17 DOS: not the same device                 -> rename across disks
    53,   // 18 DOS: no more files                       -> file not found
    64,   // 19 bad name                                 -> bad file name
    58,   // 20 access denied, the name exists           -> file already exists
    61,   // 21 short write                              -> disk full
    67,   // 22 creation denied, no such name            -> too many files
    62,   // 23 short read                               -> input past end of file
    80,   // 24 (not produced)
    81,   // 25 (not produced)
    82,   // 26 (not produced)
    83,   // 27 buffer too short                         -> buffer too short
    84,   // 28 (not produced)
    73,   // 29 invalid function                         -> advanced feature unavailable
    85,   // 30 lock violation                           -> lock violation
    86,   // 31 sharing violation                        -> sharing violation
    87,   // 32 access denied on a read-only file        -> read-only file
    127,  // 33 and above: any other code                -> other error
};

const int16_t kDeviceErrorTable[14] = {
    70,   //  0 write-protected disk           -> permission denied
    68,   //  1 unit not recognised            -> device unavailable
    71,   //  2 drive not ready                -> disk not ready
    57,   //  3 command not recognised         -> device I/O error
    57,   //  4 data error (CRC)               -> device I/O error
    57,   //  5 bad request structure length   -> device I/O error
    57,   //  6 seek error                     -> device I/O error
    72,   //  7 media type not recognised      -> disk-media error
    57,   //  8 sector not found               -> device I/O error
    27,   //  9 printer out of paper           -> out of paper
    25,   // 10 write fault                    -> device fault
    57,   // 11 read fault                     -> device I/O error
    57,   // 12 general failure                -> device I/O error
    127,  // 13 and above: any other           -> other error
};

}  // namespace

int16_t error_number(uint16_t code) {
    return kErrorTable[code > 33 ? 33 : code];
}

int16_t device_error_number(uint16_t device_code) {
    uint16_t low = device_code & 0xFF;
    return kDeviceErrorTable[low > 13 ? 13 : low];
}
