# kx_embed_version_info(target description)
# Turns the version description file into a VS_VERSIONINFO block (tools/versioninfo)
# and links it into `target` in the ELF section ".kxversion", where the version
# library (VER.DLL) finds it by reading the file.
include_guard(GLOBAL)

function(kx_embed_version_info target description)
    get_filename_component(description ${description} ABSOLUTE)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.cpp)
    add_custom_command(
        OUTPUT ${generated}
        COMMAND kx_versioninfo ${description} ${generated}
        DEPENDS kx_versioninfo ${description}
        COMMENT "Generating the version resource of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${generated})
endfunction()
