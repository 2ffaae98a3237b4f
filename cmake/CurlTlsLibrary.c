/* Prints the TLS library of the libcurl that the build links, for the configure step. */
#include <curl/curl.h>
#include <stdio.h>

int main (void)
{
    const curl_version_info_data* info = curl_version_info (CURLVERSION_NOW);
    printf ("%s", info->ssl_version != NULL ? info->ssl_version : "none");
    return 0;
}
