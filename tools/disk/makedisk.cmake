# Makes the distribution disk in DISK (run by the `disk` target with -P).
#
# What setup reads before it has bound the LZ library stays uncompressed: setup
# itself, Meter.DLL, LZExpand.DLx and the menu server it starts. VER.DLL travels
# compressed as VER.DL_ (setup expands it into the system directory when it
# cannot load one). The product's files are compressed by mscompress, except
# files under 16 bytes, for which mscompress writes wrong data.

file(REMOVE_RECURSE ${DISK})
file(MAKE_DIRECTORY ${DISK})

# Programs and libraries travel stripped (the dynamic symbols stay: setup
# exports its own to Meter.DLL).
function(strip_debug file)
    if(STRIP)
        execute_process(COMMAND ${STRIP} --strip-unneeded ${file} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "cannot strip ${file}")
        endif()
    endif()
endfunction()

function(copy_plain source name)
    file(COPY_FILE ${source} ${DISK}/${name})
    strip_debug(${DISK}/${name})
endfunction()

# Puts `source` on the disk as `diskName`, compressed when it has 16 bytes or
# more; the expanded size is added to SPACE.
function(put_compressed source diskName)
    file(SIZE ${source} size)
    if(size LESS 16)
        file(COPY_FILE ${source} ${DISK}/${diskName})
    else()
        set(work ${DISK}/.work)
        file(MAKE_DIRECTORY ${work})
        get_filename_component(base ${source} NAME)
        file(COPY_FILE ${source} ${work}/${base})
        if(NOT base MATCHES "[.]png$")
            strip_debug(${work}/${base})
        endif()
        execute_process(COMMAND ${MSCOMPRESS} ${work}/${base} RESULT_VARIABLE failed)
        if(failed OR NOT EXISTS ${work}/${base}_)
            message(FATAL_ERROR "mscompress failed on ${source}")
        endif()
        file(SIZE ${work}/${base} size)
        file(RENAME ${work}/${base}_ ${DISK}/${diskName})
        file(REMOVE_RECURSE ${work})
    endif()
    set(expanded ${size} PARENT_SCOPE)
endfunction()

copy_plain(${SETUP} setup)
copy_plain(${MENU_SERVER} kronodex-menu)
copy_plain(${METER_DLL} Meter.DLL)
copy_plain(${LZ_DLL} LZExpand.DLx)
# Libraries are loaded, never run.
file(CHMOD ${DISK}/Meter.DLL ${DISK}/LZExpand.DLx
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
put_compressed(${VER_DLL} VER.DL_)
set(verSize ${expanded})

execute_process(COMMAND ${ICON_TOOL} ${DISK}/.kronodex.png 48 RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot draw the meter's icon")
endif()

# The product: each file's disk name (its last character made "_" when
# compressed) and its installed name.
set(space 0)
set(files "")
foreach(entry "Meter program|${KRONODEX}|kronodex" "Meter icon|${DISK}/.kronodex.png|kronodex.png")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 description)
    list(GET parts 1 source)
    list(GET parts 2 installed)
    file(SIZE ${source} size)
    if(size LESS 16)
        set(diskName ${installed})
    else()
        string(REGEX REPLACE ".$" "_" diskName ${installed})
    endif()
    put_compressed(${source} ${diskName})
    math(EXPR space "${space} + ${expanded}")
    string(APPEND files "${description}, 1 - 1: ${diskName}, 1: ${installed}, N\r\n")
endforeach()
file(REMOVE ${DISK}/.kronodex.png)

# Room for the files and for VER.DLL with LZExpand.DLL in the system directory,
# in kilobytes rounded up.
file(SIZE ${DISK}/LZExpand.DLx size)
math(EXPR space "${space} + ${size} + ${verSize}")
math(EXPR kilobytes "(${space} + 1023) / 1024")
if(kilobytes GREATER 65535)
    message(FATAL_ERROR "SpaceNeeded holds at most 65535K; the disk needs ${kilobytes}K")
endif()

file(WRITE ${DISK}/SETUP.INF
    "; The distribution disk of Internet Tick Wise, written by the build.\r\n"
    "[App]\r\n"
    "AppName=Internet Tick Wise\r\n"
    "DefDir=~/kronodex\r\n"
    "SpaceNeeded=${kilobytes}K\r\n"
    "DefPMGroup=TICKWISE.GRP,Internet Tick Wise\r\n"
    "[Disks]\r\n"
    "1=Internet Tick Wise Disk 1\r\n"
    "[SrcDirs]\r\n"
    "1=.\r\n"
    "[DstDirs]\r\n"
    "1=.\r\n"
    "[Files]\r\n"
    "${files}"
    "[PM Info]\r\n"
    "kronodex, Kronodex\r\n"
    "[End]\r\n")
message(STATUS "Distribution disk: ${DISK} (SpaceNeeded ${kilobytes}K)")
