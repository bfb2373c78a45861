/*
 * Talks to the Secret Service through libsecret's asynchronous calls, made blocking by iterating a
 * private GLib main context on the calling thread until each result arrives. TLlamada owns that
 * context, a cancellable, a time limit that cancels it, an optional watcher that polls the abandon
 * callback, and the service once opened. Each public function builds one TLlamada, may check the
 * default collection with ExigirLlaveroAbierto, then searches, stores or clears items under a
 * schema with url and email attributes. Every GLib error, time-out or cancellation ends in Fallar
 * and comes out as ELlaveroNoDisponible.
 */
#include "settings/uLlavero.h"

#include <libsecret/secret.h>

#include <cstring>
#include <functional>
#include <utility>

namespace velmora::settings {

namespace {

const SecretSchema* Esquema() {
  // With SECRET_SCHEMA_NONE rather than SECRET_SCHEMA_DONT_MATCH_NAME, libsecret also matches the
  // schema name, so items of other programs carrying the same url and email are not found.
  static const SecretSchema schema = {"ar.com.velmora.anexos.ClaveAPI",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"url", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"email", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  // The schema is a function-local static, so the pointer stays valid for every call.
  return &schema;
}

// A keyring that answers does so in well under a second; an unlock prompt waits for a person.
constexpr guint kEsperaSinPreguntarMs = 5000;
constexpr guint kEsperaPreguntandoMs = 120000;

const char* const kNoDisponible = "No hay un llavero del escritorio (Secret Service) disponible";

// One call's GLib context on this thread, and the time limit of the whole call: when it passes,
// whatever is under way is cancelled and fails like a keyring that does not answer.
class TLlamada {
 public:
  explicit TLlamada(TModoLlavero modo, TAbandonar abandonar = {})
      : contexto_(g_main_context_new()),
        cancelacion_(g_cancellable_new()),
        abandonar_(std::move(abandonar)) {
    // Made the thread default so libsecret dispatches its completion callbacks on this context;
    // the destructor pops it after draining.
    g_main_context_push_thread_default(contexto_);
    // For example, a SinPreguntar call gives up after 5000 ms, while a call that may prompt waits
    // up to 120000 ms for a person.
    limite_ = g_timeout_source_new(modo == TModoLlavero::SinPreguntar ? kEsperaSinPreguntarMs
                                                                      : kEsperaPreguntandoMs);
    g_source_set_callback(
        limite_,
        [](gpointer c) -> gboolean {
          // Cancelling makes the pending libsecret call complete with an error, which ends the
          // wait in Esperar and leads to Fallar.
          g_cancellable_cancel(static_cast<GCancellable*>(c));
          return G_SOURCE_REMOVE;
        },
        cancelacion_, nullptr);
    g_source_attach(limite_, contexto_);
    if (abandonar_) {
      // Polls the callback every 100 ms; it runs only while this context is being iterated.
      vigia_ = g_timeout_source_new(100);
      g_source_set_callback(
          vigia_,
          [](gpointer l) -> gboolean {
            auto* llamada = static_cast<TLlamada*>(l);
            // While abandonar_ returns false the source keeps firing; on true it cancels the call
            // and removes itself.
            if (!llamada->abandonar_()) return G_SOURCE_CONTINUE;
            g_cancellable_cancel(llamada->cancelacion_);
            return G_SOURCE_REMOVE;
          },
          this, nullptr);
      g_source_attach(vigia_, contexto_);
    }
  }
  ~TLlamada() {
    // Sources are destroyed first so neither callback can fire with a freed cancellable or a dead
    // TLlamada while the context drains.
    g_source_destroy(limite_);
    g_source_unref(limite_);
    if (vigia_) {
      g_source_destroy(vigia_);
      g_source_unref(vigia_);
    }
    if (servicio_) g_object_unref(servicio_);
    g_object_unref(cancelacion_);
    // Whatever libsecret left queued on this context belongs to this call alone.
    while (g_main_context_iteration(contexto_, FALSE)) {
    }
    // Popped only after the drain, so those pending dispatches still run on this context.
    g_main_context_pop_thread_default(contexto_);
    g_main_context_unref(contexto_);
  }
  TLlamada(const TLlamada&) = delete;
  TLlamada& operator=(const TLlamada&) = delete;

  GCancellable* Cancelacion() const { return cancelacion_; }

  // Starts an asynchronous call through `iniciar` (given the callback and its data) and waits
  // for its result, which the caller finishes and then releases.
  GAsyncResult* Esperar(const std::function<void(GAsyncReadyCallback, gpointer)>& iniciar) {
    // The callback stores its own reference to the result; the loop blocks until the call
    // completes, which the time limit forces by cancelling it.
    GAsyncResult* resultado = nullptr;
    iniciar(
        [](GObject*, GAsyncResult* r, gpointer dato) {
          *static_cast<GAsyncResult**>(dato) = G_ASYNC_RESULT(g_object_ref(r));
        },
        &resultado);
    while (!resultado) g_main_context_iteration(contexto_, TRUE);
    return resultado;
  }

  // The Secret Service with an open session (secrets travel encrypted over the bus).
  SecretService* Servicio() {
    // Cached, so one TLlamada opens a single session even when several steps ask for it.
    if (servicio_) return servicio_;
    GAsyncResult* r = Esperar([this](GAsyncReadyCallback cb, gpointer d) {
      secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancelacion_,
                          cb, d);
    });
    GError* error = nullptr;
    servicio_ = secret_service_open_finish(r, &error);
    g_object_unref(r);
    // Fallar never returns, so the caller always gets a non-null service.
    if (!servicio_) Fallar(error);
    return servicio_;
  }

  // Raises ELlaveroNoDisponible with the reason of `error` (taken).
  [[noreturn]] void Fallar(GError* error) {
    std::string motivo;
    // A cancellation is told apart: abandonar_ returning true now means the caller gave up,
    // otherwise the time limit passed; any other failure keeps GLib's message.
    if (g_cancellable_is_cancelled(cancelacion_))
      motivo = abandonar_ && abandonar_() ? "se dejó de esperar al llavero del escritorio"
                                          : "el llavero del escritorio no respondió a tiempo";
    else if (error && error->message)
      motivo = error->message;
    if (error) g_error_free(error);
    throw ELlaveroNoDisponible(motivo.empty() ? std::string(kNoDisponible)
                                              : std::string(kNoDisponible) + ": " + motivo);
  }

 private:
  GMainContext* contexto_;
  GCancellable* cancelacion_;
  GSource* limite_ = nullptr;
  GSource* vigia_ = nullptr;  // asks abandonar_ now and then
  TAbandonar abandonar_;
  SecretService* servicio_ = nullptr;
};

// The attributes of one account's item; the strings stay the caller's.
class TAtributos {
 public:
  TAtributos(const std::string& url, const std::string& email)
      : tabla_(g_hash_table_new(g_str_hash, g_str_equal)) {
    // The table has no destroy functions and points into url and email, which must outlive it.
    g_hash_table_insert(tabla_, const_cast<char*>("url"), const_cast<char*>(url.c_str()));
    g_hash_table_insert(tabla_, const_cast<char*>("email"), const_cast<char*>(email.c_str()));
  }
  ~TAtributos() { g_hash_table_unref(tabla_); }
  TAtributos(const TAtributos&) = delete;
  TAtributos& operator=(const TAtributos&) = delete;
  GHashTable* Tabla() const { return tabla_; }

 private:
  GHashTable* tabla_;
};

// The default keyring must exist and, when nobody may be asked, be open.
void ExigirLlaveroAbierto(TLlamada& llamada, TModoLlavero modo) {
  SecretService* servicio = llamada.Servicio();
  GAsyncResult* r = llamada.Esperar([&](GAsyncReadyCallback cb, gpointer d) {
    secret_collection_for_alias(servicio, "default", SECRET_COLLECTION_NONE, llamada.Cancelacion(),
                                cb, d);
  });
  GError* error = nullptr;
  SecretCollection* coleccion = secret_collection_for_alias_finish(r, &error);
  g_object_unref(r);
  // A null collection with no error means there is no default alias.
  if (error) llamada.Fallar(error);
  if (modo == TModoLlavero::PuedePreguntar) {
    // The Secret Service asks the user to create or unlock it when something is stored.
    if (coleccion) g_object_unref(coleccion);
    return;
  }
  if (!coleccion)
    throw ELlaveroNoDisponible(std::string(kNoDisponible) +
                               ": el escritorio no tiene un llavero predeterminado");
  // The lock state matters only for SinPreguntar, since nobody could be asked to unlock it.
  const bool bloqueado = secret_collection_get_locked(coleccion);
  g_object_unref(coleccion);
  if (bloqueado)
    throw ELlaveroNoDisponible(std::string(kNoDisponible) +
                               ": el llavero del escritorio está bloqueado");
}

}  // namespace

void ExigirLlavero(TModoLlavero modo) {
  TLlamada llamada(modo);
  ExigirLlaveroAbierto(llamada, modo);
}

bool LlaveroDisponible(TModoLlavero modo) {
  try {
    // Any keyring failure becomes false; the reason is dropped.
    ExigirLlavero(modo);
    return true;
  } catch (const ELlaveroNoDisponible&) {
    return false;
  }
}

void GuardarClaveEnLlavero(const std::string& url, const std::string& email,
                           const std::string& clave, TModoLlavero modo) {
  TLlamada llamada(modo);
  // In SinPreguntar a missing or locked keyring raises here, before the store could wait on a
  // prompt.
  ExigirLlaveroAbierto(llamada, modo);
  const TAtributos atributos(url, email);
  const std::string etiqueta = "Velmora API Anexos: " + email + " en " + url;
  // The explicit length keeps a password that holds NUL bytes whole; the value is released once
  // the store has completed.
  SecretValue* valor =
      secret_value_new(clave.c_str(), static_cast<gssize>(clave.size()), "text/plain");
  GAsyncResult* r = llamada.Esperar([&](GAsyncReadyCallback cb, gpointer d) {
    secret_service_store(llamada.Servicio(), Esquema(), atributos.Tabla(),
                         SECRET_COLLECTION_DEFAULT, etiqueta.c_str(), valor, llamada.Cancelacion(),
                         cb, d);
  });
  secret_value_unref(valor);
  GError* error = nullptr;
  const gboolean ok = secret_service_store_finish(llamada.Servicio(), r, &error);
  g_object_unref(r);
  if (!ok) llamada.Fallar(error);
}

std::optional<std::string> LeerClaveDelLlavero(const std::string& url, const std::string& email,
                                               TModoLlavero modo, const TAbandonar& abandonar) {
  // No open-keyring check here: the search itself asks to unlock in PuedePreguntar.
  TLlamada llamada(modo, abandonar);
  const TAtributos atributos(url, email);
  const int flags = SECRET_SEARCH_LOAD_SECRETS |
                    (modo == TModoLlavero::PuedePreguntar ? SECRET_SEARCH_UNLOCK : 0);
  SecretService* servicio = llamada.Servicio();
  GAsyncResult* r = llamada.Esperar([&](GAsyncReadyCallback cb, gpointer d) {
    secret_service_search(servicio, Esquema(), atributos.Tabla(),
                          static_cast<SecretSearchFlags>(flags), llamada.Cancelacion(), cb, d);
  });
  GError* error = nullptr;
  GList* items = secret_service_search_finish(servicio, r, &error);
  g_object_unref(r);
  if (error) llamada.Fallar(error);
  std::optional<std::string> clave;
  bool bloqueado = false;
  // The first item whose secret loaded wins; the loop stops once clave is set.
  for (GList* i = items; i && !clave; i = i->next) {
    auto* item = static_cast<SecretItem*>(i->data);
    SecretValue* valor = secret_item_get_secret(item);
    if (!valor) {
      // An item whose secret did not load is remembered as locked only if the item reports it.
      bloqueado = bloqueado || secret_item_get_locked(item);
      continue;
    }
    gsize largo = 0;
    const gchar* bytes = secret_value_get(valor, &largo);
    clave.emplace(bytes, largo);
    secret_value_unref(valor);
  }
  // The list holds one reference per item; both are released here.
  g_list_free_full(items, g_object_unref);
  // Locked is reported only when no item gave a password; an empty search returns nothing.
  if (!clave && bloqueado)
    throw ELlaveroNoDisponible(std::string(kNoDisponible) +
                               ": el llavero del escritorio está bloqueado");
  return clave;
}

bool BorrarClaveDelLlavero(const std::string& url, const std::string& email, TModoLlavero modo) {
  TLlamada llamada(modo);
  // As in the store, SinPreguntar refuses a locked keyring before the clear is sent.
  ExigirLlaveroAbierto(llamada, modo);
  const TAtributos atributos(url, email);
  SecretService* servicio = llamada.Servicio();
  GAsyncResult* r = llamada.Esperar([&](GAsyncReadyCallback cb, gpointer d) {
    secret_service_clear(servicio, Esquema(), atributos.Tabla(), llamada.Cancelacion(), cb, d);
  });
  GError* error = nullptr;
  // False without an error when no item matched.
  const gboolean borrado = secret_service_clear_finish(servicio, r, &error);
  g_object_unref(r);
  if (error) llamada.Fallar(error);
  return borrado;
}

}  // namespace velmora::settings
