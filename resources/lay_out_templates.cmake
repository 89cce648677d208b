# Writes the templates of the program folder from their patterns:
#   cmake -DPATTERNS=<folder of *.htm.in> -DNAMING=<album_naming.h> -DMARKERS=<line_markers.h>
#         -DTYPES=<file_types.h> -DOUT=<folder> -P lay_out_templates.cmake
# The album format's numbers and names, the places within an image reference and the
# file types come from the program's own headers (NAMING, MARKERS, TYPES).
#
# Pattern tokens:
#   {{c:text}}  text in the letter case of the copy being written (INTESTAZ.HTM gets upper case)
#   {{o:text}}  text in the other case; the program rewrites such an extension into the
#               chosen case, so a script in the page can tell a rewritten reference from one
#               the program left alone
#   {{ppp}}     menu: the line is repeated for the positions 001 to the last (999);
#               picture page: the position of the page, three digits
#   {{n}}       picture page: the position without leading zeros
#   {{prev}}, {{next}}  picture page: the positions before and after; a line holding one
#               is left out where that position does not exist (before 001, after the last)
#   {{first}}   picture page: the line is kept in the page of position 001 only
#   {{images}}  the name of an album folder's list of web images, in the case of the copy
#   {{imageDotAt}}, {{imageExtensionAt}}  where the dot and the extension of an image
#               reference ("img_001.jpg") stand, counted from 0
#   {{types:Rule}}, {{types:Rule:Kind}}  the types of the table of TYPES that take part in
#               that rule (and are of that kind), as the pages' script sees them (the last
#               three characters of a copy's name), "|" between them, for a regular
#               expression: "jpg|peg|gif"
#   {{script:name.js.in}}  on a line of its own: the lines of that file of the patterns'
#               folder, a part of the scripts that the menu and the picture pages share
# A line that begins with "##" is a note on the pattern, left out of the template.
# Every line is written with CR LF, as the program writes its own pages.
cmake_minimum_required(VERSION 3.22)

# The value of a line "inline constexpr <type> <name> = <value>;" of the header NAMING (or
# of the header given after OUT), which must match PATTERN (its first group is the value
# given back).
function(read_constant name pattern out)
    set(source "${NAMING}")
    if(ARGC GREATER 3)
        set(source "${ARGV3}")
    endif()
    file(READ "${source}" header)
    string(REGEX MATCHALL "constexpr [a-z]+ ${name}(\\[\\])? = [^;\n]*" found "${header}")
    list(LENGTH found count)
    if(NOT count EQUAL 1 OR NOT found MATCHES " = ${pattern}$")
        message(FATAL_ERROR "${source}: no one line \"constexpr ... ${name} = ...;\" as expected")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Replaces the case tokens of TEXT for a copy in upper (UPPER true) or lower case.
function(resolve_case text upper out)
    set(result "")
    while(text MATCHES "{{([co]):([^}]*)}}")
        set(token "${CMAKE_MATCH_0}")
        set(kind "${CMAKE_MATCH_1}")
        set(body "${CMAKE_MATCH_2}")
        string(FIND "${text}" "${token}" at)
        string(SUBSTRING "${text}" 0 ${at} before)
        string(LENGTH "${token}" token_length)
        math(EXPR after_at "${at} + ${token_length}")
        string(SUBSTRING "${text}" ${after_at} -1 text)
        if((kind STREQUAL "c" AND upper) OR (kind STREQUAL "o" AND NOT upper))
            string(TOUPPER "${body}" body)
        else()
            string(TOLOWER "${body}" body)
        endif()
        string(APPEND result "${before}${body}")
    endwhile()
    set(${out} "${result}${text}" PARENT_SCOPE)
endfunction()

# A position with its leading zeros.
function(three_digits number out)
    string(LENGTH "${number}" length)
    while(length LESS POSITION_DIGITS)
        string(PREPEND number "0")
        math(EXPR length "${length} + 1")
    endwhile()
    set(${out} "${number}" PARENT_SCOPE)
endfunction()

function(write_crlf path text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

# The lines of a file of the patterns' folder, without its notes, each ending in "\n".
function(read_lines name out)
    file(READ "${PATTERNS}/${name}" text)
    string(REPLACE "\r" "" text "${text}")
    if(NOT text MATCHES "\n$")
        string(APPEND text "\n")
    endif()
    string(REGEX REPLACE "(^|\n)##[^\n]*\n" "\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(read_pattern name out)
    read_lines(${name} text)
    while(text MATCHES "{{script:([^}]*)}}\n")
        set(token "${CMAKE_MATCH_0}")
        read_lines(${CMAKE_MATCH_1} script)
        string(REPLACE "${token}" "${script}" text "${text}")
    endwhile()
    string(REPLACE "{{images}}" "{{c:${IMAGES_DATA}}}" text "${text}")
    string(REPLACE "{{imageDotAt}}" "${IMAGE_DOT_AT}" text "${text}")
    string(REPLACE "{{imageExtensionAt}}" "${IMAGE_EXTENSION_AT}" text "${text}")
    while(text MATCHES "{{types:([A-Za-z]+)(:([A-Za-z]+))?}}")
        set(token "${CMAKE_MATCH_0}")
        types_of("${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}" list)
        string(REPLACE "${token}" "${list}" text "${text}")
    endwhile()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The rows of the table of file types, each "extension:Kind: rules " with the rules' names
# between blanks; the table holds one row a line: {"jpg", Kind::Picture, ShownAsItIs | ListedByStar},
function(read_types out)
    file(READ "${TYPES}" header)
    string(REGEX MATCHALL "\n    {\"[a-z0-9]+\\*?\", Kind::[A-Za-z]+, [A-Za-z |]+}," found "${header}")
    if(found STREQUAL "")
        message(FATAL_ERROR "${TYPES}: no rows {\"ext\", Kind::..., rules}, as expected")
    endif()
    set(rows "")
    foreach(row IN LISTS found)
        string(REGEX MATCH "{\"([^\"]+)\", Kind::([A-Za-z]+), ([^}]+)}" row "${row}")
        set(extension "${CMAKE_MATCH_1}")
        set(kind "${CMAKE_MATCH_2}")
        string(REPLACE "|" " " rules "${CMAKE_MATCH_3}")
        string(REGEX REPLACE " +" " " rules " ${rules} ")
        list(APPEND rows "${extension}:${kind}:${rules}")
    endforeach()
    set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# What the pages' script sees of an extension, for a regular expression: the last three
# characters of the copy's name ("jpeg" is "peg", "au" is "\.au"); a row "mp*" stands for
# every three characters that begin with "mp" ("mp.").
function(script_name extension out)
    string(LENGTH "${extension}" length)
    if(extension MATCHES "^(.*)\\*$")
        set(prefix "${CMAKE_MATCH_1}")
        string(LENGTH "${prefix}" length)
        if(length GREATER 2)
            message(FATAL_ERROR "${TYPES}: ${extension}: the script sees three characters only")
        endif()
        while(length LESS 3)
            string(APPEND prefix ".")
            math(EXPR length "${length} + 1")
        endwhile()
        set(${out} "${prefix}" PARENT_SCOPE)
    elseif(length GREATER 2)
        math(EXPR from "${length} - 3")
        string(SUBSTRING "${extension}" ${from} 3 last)
        set(${out} "${last}" PARENT_SCOPE)
    elseif(length EQUAL 2)
        set(${out} "\\.${extension}" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "${TYPES}: ${extension}: a copy's last three characters hold more of its name")
    endif()
endfunction()

# The script's names of the types that take part in RULE (and are of KIND, unless empty),
# in the table's order, each once, "|" between them.
function(types_of rule kind out)
    set(names "")
    foreach(row IN LISTS TYPE_ROWS)
        string(REPLACE ":" ";" fields "${row}")
        list(GET fields 0 extension)
        list(GET fields 1 row_kind)
        list(GET fields 2 rules)
        if(NOT rules MATCHES " ${rule} " OR (NOT kind STREQUAL "" AND NOT row_kind STREQUAL kind))
            continue()
        endif()
        script_name("${extension}" name)
        list(APPEND names "${name}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    if(names STREQUAL "")
        message(FATAL_ERROR "${TYPES}: no type takes part in {{types:${rule}:${kind}}}")
    endif()
    list(JOIN names "|" joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# A page template: written under the upper-case name, and under the lower-case name when
# it names other files (it has case tokens).
function(lay_out_page pattern upper_name lower_name)
    read_pattern(${pattern} text)
    resolve_case("${text}" TRUE upper_text)
    write_crlf("${OUT}/${upper_name}" "${upper_text}")
    if(NOT lower_name STREQUAL "")
        resolve_case("${text}" FALSE lower_text)
        write_crlf("${OUT}/${lower_name}" "${lower_text}")
    endif()
endfunction()

# The menu template: its line with {{ppp}} becomes one line per position.
function(lay_out_menu pattern upper_name lower_name)
    read_pattern(${pattern} text)
    string(REGEX MATCH "[^\n]*{{ppp}}[^\n]*\n" line "${text}")
    if(line STREQUAL "")
        message(FATAL_ERROR "${pattern}: no line with {{ppp}}")
    endif()
    set(lines "")
    foreach(position RANGE 1 ${LAST_POSITION})
        three_digits(${position} ppp)
        string(REPLACE "{{ppp}}" "${ppp}" one "${line}")
        string(APPEND lines "${one}")
    endforeach()
    string(REPLACE "${line}" "${lines}" text "${text}")
    foreach(upper TRUE FALSE)
        resolve_case("${text}" ${upper} cased)
        if(upper)
            write_crlf("${OUT}/${upper_name}" "${cased}")
        else()
            write_crlf("${OUT}/${lower_name}" "${cased}")
        endif()
    endforeach()
endfunction()

# The default picture-page set: one page per position, in both cases.
function(lay_out_picture_pages pattern upper_folder lower_folder)
    read_pattern(${pattern} text)
    # Variants for the first page, the pages between and the last page.
    string(REGEX REPLACE "[^\n]*{{prev}}[^\n]*\n" "" first "${text}")
    string(REPLACE "{{first}}" "" first "${first}")
    string(REGEX REPLACE "[^\n]*{{first}}[^\n]*\n" "" middle "${text}")
    string(REGEX REPLACE "[^\n]*{{next}}[^\n]*\n" "" last "${middle}")
    foreach(upper TRUE FALSE)
        if(upper)
            set(folder "${OUT}/${upper_folder}")
        else()
            set(folder "${OUT}/${lower_folder}")
        endif()
        file(REMOVE_RECURSE "${folder}")
        file(MAKE_DIRECTORY "${folder}")
        foreach(variant first middle last)
            resolve_case("${${variant}}" ${upper} ${variant}_cased)
            string(REPLACE "\n" "\r\n" ${variant}_cased "${${variant}_cased}")
        endforeach()
        foreach(position RANGE 1 ${LAST_POSITION})
            if(position EQUAL 1)
                set(page "${first_cased}")
            elseif(position EQUAL LAST_POSITION)
                set(page "${last_cased}")
            else()
                set(page "${middle_cased}")
            endif()
            three_digits(${position} ppp)
            math(EXPR before "${position} - 1")
            math(EXPR after "${position} + 1")
            three_digits(${before} prev)
            three_digits(${after} next)
            string(REPLACE "{{ppp}}" "${ppp}" page "${page}")
            string(REPLACE "{{prev}}" "${prev}" page "${page}")
            string(REPLACE "{{next}}" "${next}" page "${page}")
            string(REPLACE "{{n}}" "${position}" page "${page}")
            if(upper)
                file(WRITE "${folder}/IMG_${ppp}.HTM" "${page}")
            else()
                file(WRITE "${folder}/img_${ppp}.htm" "${page}")
            endif()
        endforeach()
    endforeach()
endfunction()

if(NOT PATTERNS OR NOT NAMING OR NOT MARKERS OR NOT TYPES OR NOT OUT)
    message(FATAL_ERROR "usage: cmake -DPATTERNS=<folder> -DNAMING=<album_naming.h> -DMARKERS=<line_markers.h> "
                        "-DTYPES=<file_types.h> -DOUT=<folder> -P lay_out_templates.cmake")
endif()
# The positions of an album folder, and the name of its list of web images.
read_constant(positionDigits "([1-9])" POSITION_DIGITS)
string(REPEAT "9" ${POSITION_DIGITS} LAST_POSITION)
read_constant(imagesDataName "\"([^\"]+)\"" IMAGES_DATA)
# An image reference: its start, the position's digits, the dot and the extension.
read_constant(imageReferenceStart "\"([a-z_]+)\"" IMAGE_REFERENCE_START "${MARKERS}")
string(LENGTH "${IMAGE_REFERENCE_START}" start_length)
math(EXPR IMAGE_DOT_AT "${start_length} + ${POSITION_DIGITS}")
math(EXPR IMAGE_EXTENSION_AT "${IMAGE_DOT_AT} + 1")
read_types(TYPE_ROWS)
file(MAKE_DIRECTORY "${OUT}")
lay_out_page(intestaz.htm.in INTESTAZ.HTM intestaz.htm)
lay_out_page(intest_2.htm.in INTEST_2.HTM "")
lay_out_page(piede.htm.in PIEDE.HTM "")
lay_out_page(piede_2.htm.in PIEDE_2.HTM "")
lay_out_menu(menu.htm.in MENU.HTM menu.htm)
lay_out_picture_pages(picture_page.htm.in GALVENTORIUM_DEFAULT/DIR_0001 galventorium_default/dir_0001)
